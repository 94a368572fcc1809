// How the window program is started with a file, or given one by a drop: the command line,
// the route to the splicer or slicer dialog, and drops onto the dialogs.

#include "UiTestSupport.h"

#include "FSlicerFrm.h"
#include "FSplicerFrm.h"
#include "MainFrm.h"
#include "StartArguments.h"
#include "Text.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QList>
#include <QListWidget>
#include <QMetaObject>
#include <QMimeData>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using TAction = TStartArguments::TAction;

// Args is handed to ParseStartArguments as it stands, with no program name in front. The last
// three fields are each compared with the result, so a row also states what must stay empty.
struct TArgumentsCase {
    const char* Name;
    std::vector<std::string> Args;
    TAction Action;
    std::string FileName;
    std::string Error;
};

// GoogleTest finds this overload through the argument's namespace when it prints a parameter;
// without it a failure would show the struct as raw bytes.
void PrintTo(const TArgumentsCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class StartArgumentsTest : public ::testing::TestWithParam<TArgumentsCase> {};

TEST_P(StartArgumentsTest, ReadsTheCommandLine) {
    const TArgumentsCase& c = GetParam();
    const TStartArguments arguments = ParseStartArguments(c.Args);
    EXPECT_EQ(arguments.Action, c.Action);
    EXPECT_EQ(arguments.FileName, c.FileName);
    EXPECT_EQ(arguments.Error, c.Error);
}

// The rows fix an order of precedence: help beats errors, an error beats the version, and the
// version beats a file name. So {"-x", "a", "b", "--help"} gives Help with an empty Error, though
// it holds an unknown option and two files, while {"--version", "--bogus"} is a UsageError. After
// "--" even "--help" is a file name. Name becomes part of the test's name, so it must be unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, StartArgumentsTest,
    ::testing::Values(
        TArgumentsCase{"None", {}, TAction::Run, "", ""},
        TArgumentsCase{"File", {"a.bin"}, TAction::Run, "a.bin", ""},
        TArgumentsCase{"Project", {"/p/Doc.spr"}, TAction::Run, "/p/Doc.spr", ""},
        TArgumentsCase{"DashIsAFile", {"-"}, TAction::Run, "-", ""},
        TArgumentsCase{"DashedFileAfterEnd", {"--", "-x.bin"}, TAction::Run, "-x.bin", ""},
        TArgumentsCase{"HelpAfterEndIsAFile", {"--", "--help"}, TAction::Run, "--help", ""},
        TArgumentsCase{"Help", {"--help"}, TAction::Help, "", ""},
        TArgumentsCase{"ShortHelp", {"-h"}, TAction::Help, "", ""},
        TArgumentsCase{"HelpWinsOverErrors", {"-x", "a", "b", "--help"}, TAction::Help, "", ""},
        TArgumentsCase{"Version", {"--version"}, TAction::Version, "", ""},
        TArgumentsCase{"VersionWithFile", {"a.bin", "--version"}, TAction::Version, "", ""},
        TArgumentsCase{
            "UnknownOption", {"-x"}, TAction::UsageError, "", "неизвестный параметр «-x»"},
        TArgumentsCase{"VersionWithUnknownOption",
                       {"--version", "--bogus"},
                       TAction::UsageError,
                       "",
                       "неизвестный параметр «--bogus»"},
        TArgumentsCase{"TwoFiles", {"a", "b"}, TAction::UsageError, "", "лишний аргумент «b»"},
        TArgumentsCase{"EmptyName", {""}, TAction::UsageError, "", "пустое имя файла"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A drag that carries the local files Paths.
std::unique_ptr<QMimeData> FilesData(const std::vector<std::string>& Paths) {
    // The caller owns the data. Where the result is a temporary in the DropOnto call, it dies with
    // that statement, before FlushEvents runs, so a form has to take the path out while it handles
    // the drop.
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const std::string& path : Paths)
        urls.push_back(QUrl::fromLocalFile(ToQt(path)));
    data->setUrls(urls);
    return data;
}

// Drags Data onto the middle of Form and drops it there, as a file manager does; returns
// whether the form accepted the drag.
bool DropOnto(QWidget* Form, const QMimeData& Data) {
    const QPointF middle(Form->width() / 2.0, Form->height() / 2.0);
    // The enter event takes whole pixels and the drop event a QPointF, hence the toPoint here
    // only.
    QDragEnterEvent enter(middle.toPoint(), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so the form's verdict can be read on the next line. A refused
    // drag gets no drop event, as with a real drag.
    QApplication::sendEvent(Form, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(middle, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form, &drop);
    return drop.isAccepted();
}

// What a route opened: which dialog, and what it showed.
struct TOpened {
    std::string Dialog; // "slicer", "splicer" or "" for none
    std::string Shown;  // the slicer's source or the splicer's project file
    int Parts = 0;      // the splicer's list entries
    // Whether BtnSliceFile or BtnSpliceFile, according to the dialog, was enabled when the watcher
    // looked.
    bool RunEnabled = false;
};

// Argument calls OpenFile on the main form directly, DropOnMainWindow sends it drag events. Both
// must end alike, so RouteCases runs the same files through each.
enum class TRoute { Argument, DropOnMainWindow };

struct TRouteCase {
    const char* Name;
    const char* File; // in the test's directory; made by the fixture as named
    TRoute Route;
    const char* Dialog;
    const char* Reason; // "Невозможно открыть файл " + path + ": " + Reason; nullptr: no box
};

void PrintTo(const TRouteCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class StartRouteTest : public TUiTest, public ::testing::WithParamInterface<TRouteCase> {
protected:
    void SetUp() override {
        FForm = std::make_unique<TMainForm>();
        // MainForm only points at the window; FForm owns it.
        MainForm = FForm.get();
        FForm->show();
        WriteFile("Doc.bin", Pattern(300));
        // Two halves of 150 bytes add up to the 300 bytes that Doc.spr names as the size, so the
        // project is complete and its splice button can be expected to be enabled.
        WriteFile("Doc1.spt", Pattern(300).substr(0, 150));
        WriteFile("Doc2.spt", Pattern(300).substr(150));
        WriteFile("Doc.spr", "Doc.bin\r\n300\r\nDoc1.spt\r\nDoc2.spt\r\n");
        // The extension is matched with regard to case: this file goes to the slicer like any
        // other, so its content is never expected to parse as a project.
        WriteFile("UPPER.SPR", "not a project");
        // A directory with a project's extension shows that the name alone does not lead to the
        // splicer.
        QDir().mkpath(ToQt(Path("folder.spr")));
    }
    void TearDown() override {
        // As a member the window would otherwise live until the fixture's destructor, which runs
        // after the base class's TearDown.
        FForm.reset();
        TUiTest::TearDown();
    }

    // Records what opens modally once it does, then closes it. Looks again after each round
    // of pending events until it finds a dialog or the rounds run out.
    void WatchForDialog(int Rounds = 20) {
        // The look is queued rather than made now, so that it can run inside the event loop of a
        // modal dialog that still holds up the call which opened it. With FForm as the context, a
        // pending look is dropped if the window goes first.
        QMetaObject::invokeMethod(
            FForm.get(),
            [this, Rounds] {
                // Both casts give null while no modal window is up or it is of another type, which
                // leads to the next round.
                auto* slicer = qobject_cast<TFSlicerForm*>(QApplication::activeModalWidget());
                auto* splicer = qobject_cast<TFSplicerForm*>(QApplication::activeModalWidget());
                if (slicer) {
                    // The fields are read before reject ends the modal run, since the form may be
                    // gone afterwards.
                    FOpened = {"slicer", Text(slicer, "LEdtFileName"), 0,
                               Control(slicer, "BtnSliceFile")->isEnabled()};
                    slicer->reject();
                } else if (splicer) {
                    FOpened = {"splicer", Text(splicer, "LEdtProjectFName"),
                               Control<QListWidget>(splicer, "LstBoxFNameList")->count(),
                               Control(splicer, "BtnSpliceFile")->isEnabled()};
                    splicer->reject();
                } else if (Rounds > 1) {
                    WatchForDialog(Rounds - 1);
                }
            },
            Qt::QueuedConnection);
    }

    std::unique_ptr<TMainForm> FForm;
    TOpened FOpened;
};

TEST_P(StartRouteTest, OpensTheDialogForTheFile) {
    const TRouteCase& c = GetParam();
    const std::string file = Path(c.File);
    // This has to come before the route is taken: a modal dialog may not return until it is
    // closed, and here only the watcher closes it.
    WatchForDialog();
    if (c.Route == TRoute::Argument)
        FForm->OpenFile(file);
    else
        EXPECT_TRUE(DropOnto(FForm.get(), *FilesData({file})));
    // 25 flushes outlast the watcher's 20 rounds, so where no dialog is expected it has given up
    // before the checks begin.
    for (int i = 0; i < 25; ++i)
        FlushEvents();

    // If nothing opened, FOpened still has its empty Dialog, which is what the rows with ""
    // expect.
    EXPECT_EQ(FOpened.Dialog, c.Dialog);
    if (FOpened.Dialog == "slicer") {
        EXPECT_EQ(FOpened.Shown, file);
        EXPECT_TRUE(FOpened.RunEnabled);
    } else if (FOpened.Dialog == "splicer") {
        EXPECT_EQ(FOpened.Shown, file);
        EXPECT_EQ(FOpened.Parts, 2);
        EXPECT_TRUE(FOpened.RunEnabled);
    }
    // A reason means exactly one box with exactly this text. In the other branch front() is
    // evaluated only if the check fails, that is, when there is a box to quote.
    if (c.Reason)
        EXPECT_EQ(User.Texts(),
                  std::vector<std::string>{"Невозможно открыть файл " + file + ": " + c.Reason});
    else
        EXPECT_TRUE(User.Boxes.empty()) << User.Texts().front();
    EXPECT_EQ(FSlicerForm, nullptr);
    EXPECT_EQ(FSplicerForm, nullptr);
}

// Six files over two routes make 12 cases; the "Dropped" ending keeps their names unique.
std::vector<TRouteCase> RouteCases() {
    std::vector<TRouteCase> cases;
    for (TRoute route : {TRoute::Argument, TRoute::DropOnMainWindow}) {
        const bool drop = route == TRoute::DropOnMainWindow;
        cases.push_back(
            {drop ? "ProjectDropped" : "Project", "Doc.spr", route, "splicer", nullptr});
        cases.push_back({drop ? "FileDropped" : "File", "Doc.bin", route, "slicer", nullptr});
        cases.push_back({drop ? "PartDropped" : "Part", "Doc1.spt", route, "slicer", nullptr});
        cases.push_back(
            {drop ? "UpperCaseExtDropped" : "UpperCaseExt", "UPPER.SPR", route, "slicer", nullptr});
        cases.push_back({drop ? "MissingDropped" : "Missing", "gone.spr", route, "",
                         "Нет такого файла или директории"});
        cases.push_back({drop ? "DirectoryDropped" : "Directory", "folder.spr", route, "",
                         "это каталог, а не обычный файл"});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, StartRouteTest, ::testing::ValuesIn(RouteCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

class FileDropTest : public TUiTest {};

TEST_F(FileDropTest, MainWindowRefusesDragsOfSeveralFilesOrNoFile) {
    TMainForm form;
    MainForm = &form;
    WriteFile("a.bin", "a");
    WriteFile("b.bin", "b");
    EXPECT_FALSE(DropOnto(&form, *FilesData({Path("a.bin"), Path("b.bin")})));
    // A path given as plain text is refused even though the file exists; only URLs count.
    QMimeData text;
    text.setText(ToQt(Path("a.bin")));
    EXPECT_FALSE(DropOnto(&form, text));
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://tovrin.example/a.bin"))});
    EXPECT_FALSE(DropOnto(&form, remote));
    FlushEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The form is a local, so the global must not go on pointing at it after the test.
    MainForm = nullptr;
}

TEST_F(FileDropTest, DropOntoSlicerChoosesTheSource) {
    TFSlicerForm form(nullptr);
    WriteFile("first.bin", Pattern(10));
    WriteFile("second.bin", Pattern(4000));
    for (const char* name : {"first.bin", "second.bin"}) {
        EXPECT_TRUE(DropOnto(&form, *FilesData({Path(name)}))) << name;
        FlushEvents();
        EXPECT_EQ(Text(&form, "LEdtFileName"), Path(name));
    }
    // The project name joins the source's base name and its extension with a capital: second.bin
    // becomes secondBin.spr. It follows the second drop, not the first.
    EXPECT_EQ(Text(&form, "LEdtProjectFName"), Path("secondBin.spr"));
    EXPECT_TRUE(Control(&form, "BtnSliceFile")->isEnabled());
    // A dialog disabled during a run takes no drop.
    form.setEnabled(false);
    EXPECT_FALSE(DropOnto(&form, *FilesData({Path("first.bin")})));
}

// What is not a regular file is refused with its reason, and the source chosen stays.
TEST_F(FileDropTest, DropOntoSlicerRefusesWhatIsNoFileSayingWhy) {
    TFSlicerForm form(nullptr);
    WriteFile("first.bin", Pattern(10));
    QDir().mkpath(ToQt(Path("folder")));
    // Opening a pipe for reading normally waits for a writer, and there is none here, so the form
    // has to judge the file's kind without such an open.
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    ASSERT_TRUE(DropOnto(&form, *FilesData({Path("first.bin")})));
    FlushEvents();
    for (const auto& [name, reason] :
         {std::pair{"folder", "это каталог, а не обычный файл"},
          std::pair{"pipe", "это именованный канал, а не обычный файл"}}) {
        // Emptied for each name, so that the comparison below demands exactly one box per drop.
        User.Boxes.clear();
        // The result is left unchecked: what counts is the box and the source that stays.
        DropOnto(&form, *FilesData({Path(name)}));
        FlushEvents();
        EXPECT_EQ(User.Boxes,
                  std::vector{Box("Невозможно открыть файл " + Path(name) + ": " + reason,
                                  TMessageKind::Error)});
        EXPECT_EQ(Text(&form, "LEdtFileName"), Path("first.bin"));
    }
}

TEST_F(FileDropTest, DropOntoSplicerLoadsOnlyProjects) {
    TFSplicerForm form(nullptr);
    WriteFile("Doc.bin", "abcd");
    WriteFile("Doc1.spt", "ab");
    WriteFile("Doc2.spt", "cd");
    WriteFile("Doc.spr", "Doc.bin\r\n4\r\nDoc1.spt\r\nDoc2.spt\r\n");
    // A file that is no project is turned away without a message, as the empty User.Boxes at the
    // end confirms.
    EXPECT_FALSE(DropOnto(&form, *FilesData({Path("Doc.bin")})));
    EXPECT_TRUE(DropOnto(&form, *FilesData({Path("Doc.spr")})));
    FlushEvents();
    EXPECT_EQ(Text(&form, "LEdtProjectFName"), Path("Doc.spr"));
    EXPECT_EQ(Control<QListWidget>(&form, "LstBoxFNameList")->count(), 2);
    EXPECT_TRUE(User.Boxes.empty());
}

} // namespace
