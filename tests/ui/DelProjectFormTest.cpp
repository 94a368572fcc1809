/*
 * Drives the project deletion dialog through its buttons, with real files in a temporary
 * directory, and checks the message boxes, the state of the dialog and what is left on disk. Most
 * tests follow one order: write a sound two-part project, choose it, then spoil the files or
 * change the deletion mode, and only then press delete. The parameterised cases share that path
 * and differ in the spoiling step and the expected result.
 */
#include "UiTestSupport.h"

#include "DelProjectFrm.h"
#include "DeleteProject.h"
#include "Errors.h"
#include "ImmutableFile.h"
#include "ProjectFile.h"
#include "Text.h"

#include <QDir>
#include <QPointer>
#include <QScopeGuard>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include <ostream>

namespace {

class DelProjectFormTest : public TUiTest {
protected:
    void SetUp() override {
        FForm = std::make_unique<TDelProjectForm>(nullptr);
        // The test makes the form itself, so it also has to set the global that refers to the open
        // dialog.
        DelProjectForm = FForm.get();
        FForm->show();
    }
    void TearDown() override {
        FForm.reset();
        TUiTest::TearDown();
    }

    // The path is queued before the click, because the browse button asks for a file while the
    // click is being handled.
    void Choose(const std::string& Path) {
        User.Files.push_back(Path);
        Click(FForm.get(), "BtnBrowsePFName");
    }

    // A two-part project in Folder (created when missing): Folder/p.spr.
    std::string WriteProject(const std::string& Folder) {
        // The sizes agree: the project file declares 4 bytes, and the parts hold "ab" and "cd".
        // The global WriteFile takes a full path, the fixture's own one a name inside the test
        // directory.
        QDir().mkpath(ToQt(Path(Folder)));
        const std::string project = Path(Folder + "/p.spr");
        ::WriteFile(project, "p.bin\r\n4\r\np1.spt\r\np2.spt\r\n");
        WriteFile(Folder + "/p1.spt", "ab");
        WriteFile(Folder + "/p2.spt", "cd");
        return project;
    }

    std::unique_ptr<TDelProjectForm> FForm;
};

TEST_F(DelProjectFormTest, AnotherExtensionIsRefusedAndTheDeleteButtonKeepsItsState) {
    EXPECT_EQ(FForm->windowTitle(), QStringLiteral("Удаление проекта"));
    const std::string notes = WriteFile("notes.txt", "x");
    Choose(notes);
    EXPECT_EQ(User.Boxes, std::vector{Box("Файл " + notes + " не является главным файлом проекта",
                                          TMessageKind::Error)});
    // Nothing has been chosen yet, so a refusal leaves the button disabled and the field empty.
    EXPECT_FALSE(Control(FForm.get(), "BtnDeletePrj")->isEnabled());
    EXPECT_EQ(Text(FForm.get(), "LEdtProjectFName"), "");

    const std::string project = WriteProject("a");
    Choose(project);
    EXPECT_TRUE(Control(FForm.get(), "BtnDeletePrj")->isEnabled());
    // The extension check minds case: .SPR is refused with a second box, while the project chosen
    // before stays in the field and can still be deleted.
    Choose(WriteFile("upper.SPR", "x"));
    EXPECT_EQ(User.Boxes.size(), 2u);
    EXPECT_TRUE(Control(FForm.get(), "BtnDeletePrj")->isEnabled());
    EXPECT_EQ(Text(FForm.get(), "LEdtProjectFName"), project);
    EXPECT_TRUE(FForm->isVisible());
}

struct TDeleteCase {
    const char* Name;
    // Runs between choosing the project and pressing delete, so the dialog has already accepted
    // the file when it changes.
    std::function<void(const std::string& Project, const std::string& Folder)> Prepare;
    // A function, since the texts contain the temporary directory's path, known only when the test
    // runs.
    std::function<std::vector<TMessageBoxRequest>(const std::string& Project)> Expected;
    std::vector<std::string> Left; // what stays in the project's folder
    bool Closes;                   // the dialog closes; it stays to try again otherwise
};

void PrintTo(const TDeleteCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class DelProjectResultTest : public DelProjectFormTest,
                             public ::testing::WithParamInterface<TDeleteCase> {};

TEST_P(DelProjectResultTest, ReportsTheResultAndClosesAfterASuccess) {
    const TDeleteCase& c = GetParam();
    const std::string project = WriteProject("prj");
    Choose(project);
    c.Prepare(project, Path("prj"));
    Click(FForm.get(), "BtnDeletePrj");

    EXPECT_EQ(User.Boxes, c.Expected(project));
    EXPECT_EQ(FForm->isVisible(), !c.Closes);
    EXPECT_EQ(Dir.Entries("prj"), c.Left);
}

// VanishedProject removes p.spr after it was chosen: the dialog closes without a box, and both
// parts stay behind, as the file that listed them is gone.
INSTANTIATE_TEST_SUITE_P(
    Results, DelProjectResultTest,
    ::testing::Values(
        TDeleteCase{"Deleted",
                    [](auto&, auto&) {},
                    [](const std::string& P) {
                        return std::vector{
                            Box("Проект " + P + " успешно удалён", TMessageKind::Information)};
                    },
                    {},
                    true},
        TDeleteCase{"ReadOnly",
                    [](auto&, const std::string& Folder) { SetReadOnly(Folder + "/p2.spt", true); },
                    [](const std::string& P) {
                        // One read-only part holds back the whole deletion: p1.spt comes first in
                        // the list and is writable, yet it is still there afterwards.
                        return std::vector{Box("Невозможно удалить проект " + P +
                                                   " имеющий файлы с атрибутом Только чтение\n"
                                                   "Файл только для чтения: " +
                                                   ExtractFilePath(P) + "p2.spt",
                                               TMessageKind::Warning)};
                    },
                    {"p.spr", "p1.spt", "p2.spt"},
                    false},
        TDeleteCase{"VanishedProject",
                    [](const std::string& P, auto&) { ::unlink(P.c_str()); },
                    [](const std::string&) { return std::vector<TMessageBoxRequest>{}; },
                    {"p1.spt", "p2.spt"},
                    true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(DelProjectFormTest, TheWindowProgramMovesTheProjectToTheTrash) {
    const std::string project = WriteProject("prj");
    Choose(project);
    // Pointing XDG_DATA_HOME into the test directory keeps the files out of the real trash of
    // whoever runs the test.
    const std::string data = Path("data");
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    SetProjectDeletionMode(TDeleteMode::Trash);
    // The mode and the variable belong to the whole process, so the guard resets them for later
    // tests however this one ends.
    const auto restore = qScopeGuard([] {
        SetProjectDeletionMode(TDeleteMode::Remove);
        ::unsetenv("XDG_DATA_HOME");
    });
    Click(FForm.get(), "BtnDeletePrj");

    EXPECT_EQ(User.Boxes, std::vector{Box("Проект " + project +
                                              " успешно удалён\nЕго файлы перемещены в корзину",
                                          TMessageKind::Information)});
    EXPECT_EQ(Dir.Entries("prj"), std::vector<std::string>{});
    EXPECT_EQ(Dir.Entries("data/Trash/files"),
              (std::vector<std::string>{"p.spr", "p1.spt", "p2.spt"}));
    // Only the beginning is compared, because the deletion date that follows differs from run to
    // run.
    EXPECT_TRUE(ReadFile(data + "/Trash/info/p1.spt.trashinfo")
                    .starts_with("[Trash Info]\nPath=" + Path("prj/p1.spt") + "\n"));
}

// Needs a part that cannot be deleted, which takes a different obstacle for root than for other
// users; where neither can be set up the test is skipped.
TEST_F(DelProjectFormTest, FailedDeletionIsReportedAndKeepsTheProjectFile) {
    const std::string project = WriteProject("prj");
    Choose(project);
    const std::string part = Path("prj/p2.spt");
    const std::string folder = Path("prj");
    // Root deletes in a directory without write permission, but not an immutable file.
    const bool root = geteuid() == 0;
    std::optional<TImmutableFile> immutable;
    if (root)
        immutable.emplace(part);
    if (!(root ? immutable->Made() : ::chmod(folder.c_str(), 0555) == 0))
        GTEST_SKIP() << "no way here to make a file that cannot be deleted";
    // Gives the folder its write bit back even when a check fails. For root the folder was never
    // changed.
    const auto restore = qScopeGuard([&] {
        if (!root)
            ::chmod(folder.c_str(), 0755);
    });
    Click(FForm.get(), "BtnDeletePrj");

    // The system's reason beneath, naming the part that stayed; the dialog stays to try again.
    const std::string reason = root ? part + ": " + SystemErrorText(EPERM)
                                    : Path("prj/p1.spt") + ": " + SystemErrorText(EACCES);
    // The two obstacles stop at different parts. Without write permission on the folder the first
    // part, p1.spt, already fails with EACCES; for root only the immutable p2.spt fails, with
    // EPERM.
    EXPECT_EQ(User.Boxes, std::vector{Box("Невозможно удалить проект " + project + "\n" + reason,
                                          TMessageKind::Error)});
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_TRUE(FForm->isEnabled());
    EXPECT_EQ(Text(FForm.get(), "LEdtProjectFName"), project);
    // The project file must outlast a failed deletion, since it lists the parts needed for another
    // try.
    EXPECT_TRUE(Exists(project));
    EXPECT_TRUE(Exists(part));
}

// The content is replaced after the choice, so the bad part name is met only on deletion.
// "../outside.spt" leads out of the project's folder; it is refused before anything is removed,
// and all three files remain.
TEST_F(DelProjectFormTest, UnreadableProjectIsReportedInOneBoxAndTheDialogStays) {
    const std::string project = WriteProject("bad");
    Choose(project);
    ::WriteFile(project, "p.bin\r\n4\r\n../outside.spt\r\n");
    Click(FForm.get(), "BtnDeletePrj");

    ASSERT_EQ(User.Boxes.size(), 1u);
    EXPECT_EQ(User.Boxes[0].Caption, "Ошибка");
    EXPECT_TRUE(User.Boxes[0].Text.starts_with("Невозможно удалить проект " + project +
                                               "\nНедопустимое имя файла"))
        << User.Boxes[0].Text;
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_EQ(Dir.Entries("bad"), (std::vector<std::string>{"p.spr", "p1.spt", "p2.spt"}));
}

} // namespace
