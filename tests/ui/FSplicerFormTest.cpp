/*
 * Drives the splicer window through its own buttons and checks the outcome in three places: the
 * message boxes recorded in User, the files on disk and the state of the window's controls. A
 * typical test writes a project, queues the replies the window will ask for, clicks, and then
 * compares. Replies must be queued before the click, because the join runs to its end inside that
 * click. Tests that interfere halfway hook in through TOnRunProgress, whose callback runs while
 * the click is still being handled. A separate group compares the list glyphs pixel by pixel.
 */
#include "UiTestSupport.h"

#include "ChecksumFile.h"
#include "FSplicerFrm.h"
#include "ProcessStateFrm.h"
#include "Sha256.h"
#include "Text.h"

#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPointer>

#include <unistd.h>

#include <fstream>
#include <memory>

#include <ostream>

namespace {

// The success box's text of a join of orig.bin into Folder.
std::string Joined(const std::string& Folder) {
    // Folder comes without a closing separator, unlike the text of LEdtOrgFDir: a join into
    // "x/out/" is reported as "x/out".
    return "Склеивание файла успешно завершено\nФайл: orig.bin\nПапка: " + Folder;
}

// Gives each test a new window that is already shown, so the tests can check whether a join closes
// it or leaves it open.
class FSplicerFormTest : public TUiTest {
protected:
    void SetUp() override {
        FForm = std::make_unique<TFSplicerForm>(nullptr);
        // FSplicerForm is a plain pointer to the window that FForm owns; it must not be deleted
        // through this pointer.
        FSplicerForm = FForm.get();
        FForm->show();
    }
    void TearDown() override {
        // The window is destroyed first, while everything the base fixture set up still stands.
        FForm.reset();
        TUiTest::TearDown();
    }

    // Writes Data as a project of Parts parts in Folder: Folder/orig.spr and its parts.
    std::string WriteProject(const std::string& Folder, const std::string& Data, int Parts) {
        // Creates missing parent folders as well, so a test may name a folder that does not exist
        // yet.
        QDir().mkpath(ToQt(Path(Folder)));
        // Rounds up, so the parts hold all the data and the last takes what is left: 10 bytes in 3
        // parts give (10 + 2) / 3 = 4, hence parts of 4, 4 and 2 bytes. Parts must be above zero.
        const std::size_t partSize = (Data.size() + Parts - 1) / Parts;
        std::ofstream project(Path(Folder + "/orig.spr"), std::ios::binary);
        // The project lists the joined file's name, its size in bytes and then one part name per
        // line, each line ending in CR LF. Binary mode keeps these bytes as written.
        project << "orig.bin\r\n" << Data.size() << "\r\n";
        for (int i = 0; i < Parts; ++i) {
            const std::string name = "orig" + std::to_string(i + 1) + ".spt";
            project << name << "\r\n";
            // The start is capped at the data's size because substr throws when it lies beyond the
            // end. One byte in 3 parts gives a part size of 1, so the third start, 2, becomes 1
            // and that part is empty. The temporary stream closes with the statement, which puts
            // the part on disk at once.
            std::ofstream(Path(Folder + "/" + name), std::ios::binary)
                << Data.substr(std::min(Data.size(), i * partSize), partSize);
        }
        return Path(Folder + "/orig.spr");
    }

    // Writes the checksum file of the project WriteProject made in Folder, from its parts.
    void WriteChecksums(const std::string& Folder, int Parts) {
        // Names and digests are parallel lists: entry i of one belongs to entry i of the other.
        // Parts must equal the count given to WriteProject, and the digests describe the parts as
        // they are at this moment, so damage meant to be detected has to come after this call.
        TFileNameList names;
        std::vector<std::string> digests;
        for (int i = 0; i < Parts; ++i) {
            names.push_back("orig" + std::to_string(i + 1) + ".spt");
            digests.push_back(Sha256Hex(ReadFile(Path(Folder + "/" + names.back()))));
        }
        WriteFile(Folder + "/orig.spr.sha256", FormatChecksumFile(names, digests));
    }

    // The colour of the list glyph's pixel (X, Y) in Row, as the list draws it now.
    QRgb GlyphPixel(int Row, int X, int Y) const {
        // Grabbing the viewport paints it anew, so the image shows the present state of the rows.
        // The glyph starts 2 pixels in from the item's left and top edges, hence the offsets
        // below. Row must exist and be in view.
        const QImage image = List()->viewport()->grab().toImage();
        const QRect rect = List()->visualItemRect(List()->item(Row));
        return image.pixel(rect.left() + 2 + X, rect.top() + 2 + Y);
    }

    // The path is queued first because the click handler asks for a file while it runs. Calling
    // this again loads another project into the same window, or the same one after its files have
    // changed.
    void Load(const std::string& Project) {
        User.Files.push_back(Project);
        Click(FForm.get(), "BtnBrowsePFName");
    }

    bool Enabled(const char* Name) const { return Control(FForm.get(), Name)->isEnabled(); }

    QListWidget* List() const { return Control<QListWidget>(FForm.get(), "LstBoxFNameList"); }

    std::unique_ptr<TFSplicerForm> FForm;
};

TEST_F(FSplicerFormTest, MissingPartIsReportedOnceListedUntickedAndBlocksTheJoin) {
    EXPECT_EQ(FForm->windowTitle(), QStringLiteral("Склейщик файлов"));
    // 30 bytes make three parts of 10. The middle one is removed before loading, so a found part
    // stands on either side of the gap.
    const std::string project = WriteProject("p", Pattern(30), 3);
    ::unlink(Path("p/orig2.spt").c_str());
    Load(project);

    // Comparing the whole list also proves that no second box came up.
    EXPECT_EQ(User.Boxes,
              std::vector{Box("Файл " + Path("p/orig2.spt") + " не найден", TMessageKind::Error)});
    // Stops the test here on a wrong count, since item(1) would be null in a list that is too
    // short.
    ASSERT_EQ(List()->count(), 3);
    EXPECT_EQ(List()->item(1)->text(), QStringLiteral("orig2.spt"));
    EXPECT_EQ(Text(FForm.get(), "LEdtProjectFName"), project);
    EXPECT_EQ(Text(FForm.get(), "LEdtFileName"), "orig.bin");
    // Until another folder is chosen, the output folder is the project's own, shown with a closing
    // separator.
    EXPECT_EQ(Text(FForm.get(), "LEdtOrgFDir"), Path("p/"));
    EXPECT_EQ(Text(FForm.get(), "LEdtFileSize"), "30 bytes");
    // With no complete project loaded before, the folder button is off as well; the next test
    // shows that it stays on after one.
    EXPECT_FALSE(Enabled("BtnBrowseDir"));
    EXPECT_FALSE(Enabled("BtnSpliceFile"));
}

TEST_F(FSplicerFormTest, IncompleteProjectAfterACompleteOneDisablesOnlyTheJoin) {
    Load(WriteProject("whole", Pattern(10), 2));
    EXPECT_TRUE(Enabled("BtnBrowseDir"));
    EXPECT_TRUE(Enabled("BtnSpliceFile"));

    // The second project lies in its own folder, so removing its first part leaves the files of
    // the loaded one alone.
    const std::string broken = WriteProject("broken", Pattern(10), 2);
    ::unlink(Path("broken/orig1.spt").c_str());
    Load(broken);
    EXPECT_TRUE(Enabled("BtnBrowseDir"));
    EXPECT_FALSE(Enabled("BtnSpliceFile"));
    // The incomplete project does replace the loaded one in the fields, unlike a project that
    // cannot be read.
    EXPECT_EQ(Text(FForm.get(), "LEdtProjectFName"), broken);
}

TEST_F(FSplicerFormTest, RefusedOrUnreadableProjectKeepsTheFieldsOfTheLoadedOne) {
    const std::string project = WriteProject("p", Pattern(10), 2);
    Load(project);
    Load(WriteFile("notes.txt", "x")); // another extension: ignored without a word
    EXPECT_TRUE(User.Boxes.empty());
    EXPECT_EQ(Text(FForm.get(), "LEdtProjectFName"), project);

    // The first two lines are well formed; the part name, which leads out of the project's folder,
    // is what makes the reading fail.
    const std::string bad = WriteFile("bad.spr", "orig.bin\r\n10\r\n../escape.spt\r\n");
    Load(bad);
    // The failed load raises two boxes: the first names the file, and of the second just the
    // caption is compared. The count is asserted because both are indexed below.
    ASSERT_EQ(User.Boxes.size(), 2u);
    EXPECT_EQ(User.Boxes[0], Box("Ошибка при чтении файла проекта: " + bad, TMessageKind::Error));
    EXPECT_EQ(User.Boxes[1].Caption, "Tovrin File Slicer");
    // Fields, list and join button still belong to the project loaded first, with its two parts.
    EXPECT_EQ(Text(FForm.get(), "LEdtProjectFName"), project);
    EXPECT_EQ(List()->count(), 2);
    EXPECT_TRUE(Enabled("BtnSpliceFile"));
}

// Coordinates run from 0 to 10, so the border lies on rows and columns 0 and 10 and the inside is
// 9 by 9 pixels.
TEST(BoxGlyphTest, IsAnElevenPixelBoxWithGreyBorderAndOptionalCheckMark) {
    const QImage empty = MakeBoxGlyph(false).toImage();
    const QImage ticked = MakeBoxGlyph(true).toImage();
    ASSERT_EQ(empty.size(), QSize(11, 11));
    const QRgb border = qRgb(172, 168, 153);
    for (const QImage* glyph : {&empty, &ticked}) {
        EXPECT_EQ(glyph->pixel(0, 0), border);
        EXPECT_EQ(glyph->pixel(10, 10), border);
        EXPECT_EQ(glyph->pixel(5, 0), border);
        EXPECT_EQ(glyph->pixel(1, 1), qRgb(255, 255, 255));
    }
    int black = 0;
    for (int y = 1; y < 10; ++y)
        for (int x = 1; x < 10; ++x) {
            EXPECT_EQ(empty.pixel(x, y), qRgb(255, 255, 255));
            // The comparison adds 1 for a black pixel and 0 for another; 21 of the 81 inner pixels
            // make up the tick.
            black += ticked.pixel(x, y) == qRgb(0, 0, 0);
        }
    EXPECT_EQ(black, 21);
    EXPECT_EQ(ticked.pixel(8, 2), qRgb(0, 0, 0)); // the tip of the tick
    EXPECT_EQ(ticked.pixel(4, 8), qRgb(0, 0, 0)); // its foot
}

// How many pixels of Glyph are in Colour; every other pixel must be that of the empty box.
int MarkPixels(const QImage& Glyph, QRgb Colour) {
    const QImage empty = MakeBoxGlyph(false).toImage();
    EXPECT_EQ(Glyph.size(), QSize(11, 11));
    int count = 0;
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x) {
            if (Glyph.pixel(x, y) == Colour)
                ++count;
            else
                EXPECT_EQ(Glyph.pixel(x, y), empty.pixel(x, y)) << x << "," << y;
        }
    return count;
}

TEST(BoxGlyphTest, TheCrossedBoxIsTheSameBoxWithARedCross) {
    const QImage crossed = MakeCrossedBoxGlyph().toImage();
    // Two diagonals one pixel wide from 2 to 8 would cover 7 + 7 - 1 = 13 pixels, so a count of 23
    // means thicker strokes. The corner and centre checks then fix where the cross lies.
    EXPECT_EQ(MarkPixels(crossed, qRgb(208, 0, 0)), 23);
    for (const QPoint corner : {QPoint(2, 2), QPoint(8, 2), QPoint(2, 8), QPoint(8, 8)})
        EXPECT_EQ(crossed.pixel(corner), qRgb(208, 0, 0));
    EXPECT_EQ(crossed.pixel(5, 5), qRgb(208, 0, 0));
}

TEST(BoxGlyphTest, TheRebuildBoxIsTheSameBoxWithABlueArrow) {
    const QImage rebuild = MakeRebuildBoxGlyph().toImage();
    // The count alone would accept an arrow of another shape, so two more pixels pin it down: one
    // in the mark and one that must stay white.
    EXPECT_EQ(MarkPixels(rebuild, qRgb(0, 84, 204)), 19);
    EXPECT_EQ(rebuild.pixel(8, 4), qRgb(0, 84, 204));    // the arrow's head
    EXPECT_EQ(rebuild.pixel(8, 6), qRgb(255, 255, 255)); // the gap it points into
}

TEST_F(FSplicerFormTest, ListDrawsTheTickedGlyphForFoundPartsAndTheSelection) {
    const std::string project = WriteProject("p", Pattern(30), 3);
    ::unlink(Path("p/orig2.spt").c_str());
    Load(project);
    // Selects the third row, whose part exists, to show that a selected row keeps its ticked
    // glyph.
    List()->setCurrentRow(2);
    // A single grab serves all checks of this test, so glyphs, selection and margins are compared
    // in the same drawing.
    const QImage image = List()->viewport()->grab().toImage();

    const auto glyphPixel = [&](int Row, int X, int Y) {
        const QRect rect = List()->visualItemRect(List()->item(Row));
        // 15 is the 11 pixel glyph with 2 pixels above and 2 below.
        EXPECT_EQ(rect.height(), 15);
        return image.pixel(rect.left() + 2 + X, rect.top() + 2 + Y);
    };
    EXPECT_EQ(glyphPixel(0, 0, 0), qRgb(172, 168, 153));
    // Pixel (8, 2) is black in the ticked glyph and white in the empty one, which makes it enough
    // to tell the two apart.
    EXPECT_EQ(glyphPixel(0, 8, 2), qRgb(0, 0, 0)); // found: ticked
    EXPECT_EQ(glyphPixel(1, 0, 0), qRgb(172, 168, 153));
    EXPECT_EQ(glyphPixel(1, 8, 2), qRgb(255, 255, 255)); // missing: empty box
    EXPECT_EQ(glyphPixel(2, 8, 2), qRgb(0, 0, 0));

    const QRect selected = List()->visualItemRect(List()->item(2));
    const QRect plain = List()->visualItemRect(List()->item(0));
    // Sampled 2 pixels inside the right edge at mid height, away from the glyph and the short
    // name, so the background itself is compared.
    EXPECT_EQ(QColor(image.pixel(selected.right() - 2, selected.center().y())),
              List()->palette().color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(QColor(image.pixel(plain.right() - 2, plain.center().y())), QColor(Qt::white));
    // The name starts 16 pixels right of the item's edge: nothing of it left of that.
    for (int x = plain.left() + 14; x < plain.left() + 16; ++x)
        for (int y = plain.top(); y <= plain.bottom(); ++y)
            EXPECT_EQ(QColor(image.pixel(x, y)), QColor(Qt::white)) << x << "," << y;
}

TEST_F(FSplicerFormTest, ChosenOutputFolderGetsItsSeparatorAndReceivesTheFile) {
    // 25000 bytes in 3 parts give (25000 + 2) / 3 = 8334, so the parts hold 8334, 8334 and 8332
    // bytes and the last is shorter than the others.
    const std::string data = Pattern(25000);
    Load(WriteProject("p", data, 3));
    QDir().mkpath(ToQt(Path("x/out")));
    // Queued without a closing separator; the field is expected to show one.
    User.Folders.push_back(Path("x/out"));
    Click(FForm.get(), "BtnBrowseDir");
    EXPECT_EQ(User.FolderCaptions, std::vector<std::string>{"Выберите директорию"});
    EXPECT_EQ(Text(FForm.get(), "LEdtOrgFDir"), Path("x/out/"));

    Click(FForm.get(), "BtnSpliceFile");
    EXPECT_EQ(User.Boxes, std::vector{DoneBox(Joined(Path("x/out")))});
    // EXPECT_TRUE on a comparison keeps a failure from printing 25000 bytes twice, as EXPECT_EQ
    // would.
    EXPECT_TRUE(ReadFile(Path("x/out/orig.bin")) == data);
    // The joined file is alone in the folder, so no temporary file is left behind.
    EXPECT_EQ(Dir.Entries("x/out"), std::vector<std::string>{"orig.bin"});
    EXPECT_FALSE(FForm->isVisible());
    // Lets pending events run first, so that a deletion put off to the event loop has happened
    // before the pointer is checked.
    FlushEvents();
    EXPECT_EQ(ProcessStateForm, nullptr);
}

// One way of meeting a target that already exists: the replies given, the boxes that follow and
// what remains in the target.
struct TExistingTargetCase {
    const char* Name;
    bool ReadOnly;
    std::deque<bool> Answers;
    // Holds keywords, not full texts, because those contain the path of the test's own directory;
    // the test body turns each keyword into its text.
    std::vector<std::string> MoreTexts; // after the question
    std::string Left;                   // the target afterwards
    bool DialogOpen;
};

// gtest calls this to describe a parameter; without it the object would be printed as raw bytes.
void PrintTo(const TExistingTargetCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class FSplicerExistingTargetTest : public FSplicerFormTest,
                                   public ::testing::WithParamInterface<TExistingTargetCase> {};

TEST_P(FSplicerExistingTargetTest, AsksBeforeReplacing) {
    const TExistingTargetCase& c = GetParam();
    Load(WriteProject("p", "new data", 2));
    // The target holds "old" while the parts join to "new data", so its content tells whether it
    // was replaced.
    const std::string target = WriteFile("p/orig.bin", "old");
    if (c.ReadOnly)
        SetReadOnly(target, true);
    User.Answers = c.Answers;
    Click(FForm.get(), "BtnSpliceFile");

    std::vector<std::string> expected{"Файл " + target + " уже существует. Заменить его?"};
    // "read-only" becomes the refusal; another keyword, such as "done", becomes the success text.
    for (const std::string& text : c.MoreTexts)
        expected.push_back(text == "read-only" ? "Невозможно перезаписать Файл " + target +
                                                     " имеющий атрибут Только чтение"
                                               : Joined(Path("p")));
    EXPECT_EQ(User.Texts(), expected);
    EXPECT_TRUE(User.Boxes[0].YesNo);
    EXPECT_EQ(ReadFile(target), c.Left);
    EXPECT_EQ(FForm->isVisible(), c.DialogOpen);
    SetReadOnly(target, false);
}

// ReadOnly answers yes and is refused all the same, which shows that the attribute is reported
// after the question. In the No case the question is the one box, and the window stays open.
INSTANTIATE_TEST_SUITE_P(
    Answers, FSplicerExistingTargetTest,
    ::testing::Values(TExistingTargetCase{"No", false, {false}, {}, "old", true},
                      TExistingTargetCase{"ReadOnly", true, {true}, {"read-only"}, "old", true},
                      TExistingTargetCase{"Yes", false, {true}, {"done"}, "new data", false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(FSplicerFormTest, TargetInsideItsOwnProjectIsRefusedBeforeTheQuestion) {
    // Gives the parts "01234" and "56789".
    const std::string project = WriteProject("p", "0123456789", 2);
    std::string text = ReadFile(project);
    // Swaps the 8 characters of "orig.bin" at the start of the project for "orig1.spt", so the
    // join would write over its own first part.
    text.replace(0, std::string("orig.bin").size(), "orig1.spt"); // the joined file: a part
    WriteFile("p/orig.spr", text);
    Load(project);
    Click(FForm.get(), "BtnSpliceFile");

    // orig1.spt exists, so without this refusal the replacement question would come up; a single
    // box without yes and no proves that it did not.
    ASSERT_EQ(User.Boxes.size(), 1u);
    EXPECT_EQ(User.Boxes[0].Caption, "Ошибка");
    EXPECT_FALSE(User.Boxes[0].YesNo);
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_EQ(ReadFile(Path("p/orig1.spt")), "01234");
    EXPECT_EQ(ReadFile(project), text);
}

// The parameter says whether a target exists before the join starts.
class FSplicerStopTest : public FSplicerFormTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FSplicerStopTest, CancelLeavesNoFileAndAnOldTargetUntouched) {
    const bool oldTarget = GetParam();
    // The parts hold 66667, 66667 and 66666 bytes. The first ends at 33.3 percent, so a value
    // above 33 comes once the copying has gone past it.
    Load(WriteProject("p", Pattern(200000), 3));
    if (oldTarget) {
        WriteFile("p/orig.bin", "old");
        User.Answers = {true};
    }
    // Taken after the old target is written, so in that case the list includes orig.bin and the
    // later comparison requires it to be there still.
    const std::vector<std::string> before = Dir.Entries("p");
    QPointer<TProcessStateForm> progress;
    // The callback stays in place as long as this object lives. The progress pointer doubles as a
    // flag: once it is set, later calls return at once and the run is stopped a single time.
    TOnRunProgress onProgress([&](int Percent) {
        // Once, as soon as part 1 is copied.
        if (progress || !ProcessStateForm || Percent <= 33)
            return;
        progress = ProcessStateForm;
        EXPECT_EQ(progress->Label1->text(), QStringLiteral("Склеивание файла"));
        EXPECT_FALSE(FForm->isEnabled());
        // close() returns false when the window refuses to close; the attempt counts as a request
        // to cancel, and the window goes when the join has stopped.
        EXPECT_FALSE(progress->close()); // through the title bar
    });
    Click(FForm.get(), "BtnSpliceFile");

    // Had the callback not acted, no cancel would have been asked for and the checks below would
    // mean nothing.
    ASSERT_FALSE(progress.isNull());
    EXPECT_EQ(User.Boxes.back(),
              Box("Склеивание файла прервано пользователем", TMessageKind::Warning));
    // With an old target the replacement question comes before the notice of the stop, hence two
    // boxes.
    EXPECT_EQ(User.Boxes.size(), oldTarget ? 2u : 1u);
    EXPECT_EQ(Dir.Entries("p"), before);
    if (oldTarget) {
        EXPECT_EQ(ReadFile(Path("p/orig.bin")), "old");
    }
    EXPECT_TRUE(FForm->isVisible()) << "the dialog stays with its project";
    EXPECT_EQ(Text(FForm.get(), "LEdtProjectFName"), Path("p/orig.spr"));
    EXPECT_TRUE(Enabled("BtnSpliceFile"));
    FlushEvents();
    // QPointer becomes null when its object is destroyed, so this proves that the progress window
    // is gone, not just hidden.
    EXPECT_TRUE(progress.isNull());
}

INSTANTIATE_TEST_SUITE_P(Target, FSplicerStopTest, ::testing::Values(false, true),
                         [](const auto& Info) { return Info.param ? "Existing" : "New"; });

// A part taken away during the join: one box names it, says to put it back, and the dialog
// stays with the project; once the part is back, the join goes through.
TEST_F(FSplicerFormTest, PartVanishingDuringTheRunIsReportedOnceAndTheDialogStays) {
    const std::string data = Pattern(100000);
    Load(WriteProject("p", data, 3));
    // Kept in memory so that the same bytes can be put back for the second join.
    const std::string part3 = ReadFile(Path("p/orig3.spt"));
    {
        // Runs at every progress step; once the file is gone, further unlink calls fail without
        // effect. The enclosing block ends the hook, otherwise the second join would lose the part
        // again.
        TOnRunProgress onProgress([&](int) { ::unlink(Path("p/orig3.spt").c_str()); });
        Click(FForm.get(), "BtnSpliceFile");
    }

    EXPECT_EQ(User.Boxes,
              std::vector{Box("Склеивание файла прервано\n" + Path("p/orig3.spt") +
                                  ": Нет такого файла или директории\nВерните названный файл на "
                                  "место или скопируйте его заново и повторите",
                              TMessageKind::Error)});
    // One entry for the one box: the progress window was already out of sight when the error came
    // up.
    EXPECT_EQ(User.ProgressShownAtBox, std::vector{false});
    // Neither a target nor a temporary file remains beside the project and the two surviving
    // parts.
    EXPECT_EQ(Dir.Entries("p"), (std::vector<std::string>{"orig.spr", "orig1.spt", "orig2.spt"}));
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_TRUE(FForm->isEnabled());
    EXPECT_EQ(Text(FForm.get(), "LEdtProjectFName"), Path("p/orig.spr"));
    EXPECT_EQ(Text(FForm.get(), "LEdtOrgFDir"), Path("p/"));

    WriteFile("p/orig3.spt", part3);
    User.Boxes.clear();
    Click(FForm.get(), "BtnSpliceFile");
    EXPECT_EQ(User.Boxes, std::vector{DoneBox(Joined(Path("p")))});
    EXPECT_TRUE(ReadFile(Path("p/orig.bin")) == data);
    EXPECT_FALSE(FForm->isVisible());
}

// A damaged part stops the join: the error names it, nothing is joined, and the dialog stays
// open with the part crossed in the list; put right, the part joins.
TEST_F(FSplicerFormTest, DamagedPartIsNamedCrossedAndNothingIsJoined) {
    const std::string data = Pattern(30000);
    Load(WriteProject("p", data, 3));
    // Written while the parts are still intact, so the digest of part 2 will not match the damaged
    // bytes.
    WriteChecksums("p", 3);
    std::string part = ReadFile(Path("p/orig2.spt"));
    // Flips a single bit in the middle of a 10000 byte part. Its size stays the same, so the
    // checksum alone gives the damage away.
    part[5000] ^= 0x04;
    WriteFile("p/orig2.spt", part);
    WriteFile("p/orig.bin", "old");
    Load(Path("p/orig.spr")); // now with its checksum file
    const std::vector<std::string> before = Dir.Entries("p");
    // Answers the question about replacing the existing orig.bin, which comes before the error and
    // is Boxes[0].
    User.Answers = {true};
    Click(FForm.get(), "BtnSpliceFile");

    ASSERT_EQ(User.Boxes.size(), 2u);
    EXPECT_EQ(User.Boxes[1], Box("Склеивание файла прервано\nФайл " + Path("p/orig2.spt") +
                                     " повреждён: контрольная сумма не совпадает\n"
                                     "Скопируйте этот файл заново и повторите склеивание",
                                 TMessageKind::Error));
    EXPECT_EQ(ReadFile(Path("p/orig.bin")), "old");
    EXPECT_EQ(Dir.Entries("p"), before);
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_TRUE(FForm->isEnabled());
    EXPECT_TRUE(Enabled("BtnSpliceFile"));
    FlushEvents();
    EXPECT_EQ(ProcessStateForm, nullptr);
    EXPECT_EQ(GlyphPixel(0, 8, 2), qRgb(0, 0, 0));   // ticked
    // (2, 2) is a corner of the cross and (5, 5) its centre; both are red in the crossed glyph
    // alone.
    EXPECT_EQ(GlyphPixel(1, 2, 2), qRgb(208, 0, 0)); // crossed
    EXPECT_EQ(GlyphPixel(1, 5, 5), qRgb(208, 0, 0));
    EXPECT_EQ(GlyphPixel(2, 8, 2), qRgb(0, 0, 0));

    // The same XOR a second time restores the byte. The project is not loaded again: the join has
    // to read the part anew.
    part[5000] ^= 0x04;
    WriteFile("p/orig2.spt", part);
    User.Boxes.clear();
    // The target still holds "old", so the question comes again and needs a new reply.
    User.Answers = {true};
    Click(FForm.get(), "BtnSpliceFile");
    EXPECT_EQ(User.Boxes.back(), DoneBox(Joined(Path("p"))));
    EXPECT_TRUE(ReadFile(Path("p/orig.bin")) == data);
    EXPECT_FALSE(FForm->isVisible());
}

// A checksum file that cannot be used: nothing said on loading; the splice button asks
// whether to join unchecked, No being the default. No writes nothing; Yes joins.
struct TUncheckedAnswer {
    const char* Name;
    bool Answer;
};

void PrintTo(const TUncheckedAnswer& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class FSplicerUncheckedTest : public FSplicerFormTest,
                              public ::testing::WithParamInterface<TUncheckedAnswer> {};

TEST_P(FSplicerUncheckedTest, AsksBeforeJoiningUnchecked) {
    const std::string data = Pattern(3000);
    const std::string project = WriteProject("p", data, 3);
    WriteFile("p/orig.spr.sha256", "garbage\n");
    Load(project);
    // gtest evaluates the streamed text on failure alone, so front() is not called on an empty
    // list.
    EXPECT_TRUE(User.Boxes.empty()) << User.Texts().front();
    ASSERT_TRUE(Enabled("BtnSpliceFile"));
    const std::vector<std::string> before = Dir.Entries("p");
    User.Answers = {GetParam().Answer};
    Click(FForm.get(), "BtnSpliceFile");

    const TMessageBoxRequest question =
        Box("Проверить части нельзя: файл контрольных сумм " + Path("p/orig.spr.sha256") +
                " испорчен: строка 1: не строка контрольной суммы SHA-256. Склеить без проверки?",
            TMessageKind::RiskyConfirmation);
    // Checks the expected box itself: this kind must ask yes or no with No as the default, or the
    // comparison below would prove too little.
    EXPECT_TRUE(question.YesNo && question.DefaultNo);
    ASSERT_FALSE(User.Boxes.empty());
    EXPECT_EQ(User.Boxes.front(), question);
    // After a Yes the question is the first box and the success notice the last.
    if (GetParam().Answer) {
        EXPECT_EQ(User.Boxes.back(), DoneBox(Joined(Path("p"))));
        EXPECT_TRUE(ReadFile(Path("p/orig.bin")) == data);
    } else {
        EXPECT_EQ(User.Boxes.size(), 1u);
        EXPECT_EQ(Dir.Entries("p"), before);
        EXPECT_TRUE(FForm->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, FSplicerUncheckedTest,
                         ::testing::Values(TUncheckedAnswer{"NoWritesNothing", false},
                                           TUncheckedAnswer{"YesJoinsUnchecked", true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A Yes to joining unchecked holds for one run: the next one asks again.
TEST_F(FSplicerFormTest, JoiningUncheckedIsAskedForEachRun) {
    const std::string project = WriteProject("p", Pattern(300), 2);
    WriteFile("p/orig.spr.sha256", "garbage\n");
    Load(project);
    User.Answers = {true};
    Click(FForm.get(), "BtnSpliceFile");
    ASSERT_EQ(User.Boxes.back(), DoneBox(Joined(Path("p"))));
    // The successful join closed the window, so it is shown again before the same project is
    // loaded for the second run.
    FForm->show();
    Load(project);
    // Drops the first run's boxes, so that front() is the first thing the second run asks.
    User.Boxes.clear();
    Click(FForm.get(), "BtnSpliceFile");
    ASSERT_FALSE(User.Boxes.empty());
    EXPECT_EQ(User.Boxes.front().Caption, "Подтверждение");
    EXPECT_TRUE(User.Boxes.front().DefaultNo);
}

} // namespace
