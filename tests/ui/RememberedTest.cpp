// What the windows remember between sessions: the folder of each chooser and the recent
// projects, kept in the configuration directory (XDG_CONFIG_HOME, the test run's own).

#include "UiTestSupport.h"

#include "DelProjectFrm.h"
#include "FSlicerFrm.h"
#include "FSplicerFrm.h"
#include "Remembered.h"
#include "TestFiles.h"
#include "Text.h"

#include <QDir>
#include <QSettings>

#include <cstdlib>
#include <memory>

namespace {

class RememberedTest : public TUiTest {};

TEST_F(RememberedTest, EachChooserStartsWhereItChoseLastTimeFromTheConfigurationFile) {
    QDir().mkpath(ToQt(Path("films")));
    const std::string source = WriteFile("films/film.mkv", "abc");
    {
        TFSlicerForm form(nullptr);
        User.Files.push_back(source);
        Click(&form, "BtnBrowseFile");
    }
    QSettings().sync();
    const std::string file =
        std::string(std::getenv("XDG_CONFIG_HOME")) + "/Tovrin/fileslicer.conf";
    EXPECT_NE(ReadFile(file).find(Path("films")), std::string::npos) << ReadFile(file);

    // A new dialog, as after a new start: the source chooser opens in the films folder, the
    // project chooser of the delete dialog, which chose nothing yet, does not.
    std::vector<std::string> folders;
    SetOpenDialogScript([&folders](const TOpenDialog& Dialog) -> std::optional<std::string> {
        folders.push_back(Dialog.StartFolder());
        return std::nullopt;
    });
    TFSlicerForm slicer(nullptr);
    Click(&slicer, "BtnBrowseFile");
    EXPECT_EQ(RememberedFolder("Slicer/Source"), Path("films"));
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0], Path("films"));
}

TEST_F(RememberedTest, TheFiveLatestProjectsAreKeptNewestFirstWithoutRepeats) {
    for (const char* project :
         {"/p/1.spr", "/p/2.spr", "/p/3.spr", "/p/4.spr", "/p/5.spr", "/p/6.spr", "/p/3.spr"})
        AddRecentProject(project);
    QSettings().sync();
    EXPECT_EQ(RecentProjects(), (std::vector<std::string>{"/p/3.spr", "/p/6.spr", "/p/5.spr",
                                                          "/p/4.spr", "/p/2.spr"}));
}

TEST_F(RememberedTest, AProjectOpenedInTheSplicerBecomesTheLatest) {
    ::WriteFile(Path("a.spr"), "a.bin\r\n2\r\na1.spt\r\na2.spt\r\n");
    TFSplicerForm splicer(nullptr);
    User.Files.push_back(Path("a.spr"));
    Click(&splicer, "BtnBrowsePFName");
    ASSERT_FALSE(RecentProjects().empty());
    EXPECT_EQ(RecentProjects().front(), Path("a.spr"));
}

} // namespace
