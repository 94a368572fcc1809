/*
 * Drives the file-slicing dialog as a user would and checks its fields, its message boxes and the
 * files left on disk. A fixture shows the dialog; each test scripts the user's replies in User,
 * clicks controls by name, then reads what User recorded and what the test directory holds. A
 * slice runs inside the click on BtnSliceFile, so scripted replies and TOnRunProgress callbacks
 * must be in place before it, and results can be checked right after it. Scoped helpers hold back
 * background closes, lower the file-size limit or swap the clock and desktop hooks, and each
 * undoes its change on leaving its scope.
 */
#include "UiTestSupport.h"

#include "Application.h"
#include "BackgroundClose.h"
#include "DesktopServices.h"
#include "FSUtils.h"
#include "FSlicerFrm.h"
#include "InProcessFaults.h"
#include "MainFrm.h"
#include "OpenFiles.h"
#include "ProcessStateFrm.h"
#include "ProjectFile.h"
#include "Remembered.h"
#include "Text.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

#include <sys/resource.h>

namespace {

// A slicer dialog shown as the main window's button shows it, but without a modal run, so
// the test can drive it step by step.
class FSlicerFormTest : public TUiTest {
protected:
    // The global FSlicerForm is pointed at this dialog by hand, because no main window has created
    // it here.
    void SetUp() override {
        FForm = std::make_unique<TFSlicerForm>(nullptr);
        FSlicerForm = FForm.get();
        FForm->show();
    }
    // The dialog goes before the base fixture is torn down. Left to the member's own destructor,
    // it would outlive TUiTest::TearDown.
    void TearDown() override {
        FForm.reset();
        TUiTest::TearDown();
    }

    // Chooses the source through the file-open dialog.
    void ChooseSource(const std::string& Path) {
        // Replies are queued before the click, since the file dialog is answered while the click
        // is still being handled. With nothing queued the dialog counts as cancelled.
        User.Files.push_back(Path);
        Click(FForm.get(), "BtnBrowseFile");
    }

    std::unique_ptr<TFSlicerForm> FForm;
};

// Cancelling the file dialog must leave the slice button disabled and show no message box.
TEST_F(FSlicerFormTest, StartsWithOnlyTheSourceChoiceOpen) {
    EXPECT_EQ(FForm->windowTitle(), QStringLiteral("Разделитель файлов"));
    EXPECT_EQ(FForm->size(), QSize(545, 520));
    EXPECT_FALSE(Control(FForm.get(), "GrBoxOptions")->isEnabled());
    EXPECT_FALSE(Control(FForm.get(), "GrBoxProjectFile")->isEnabled());
    EXPECT_FALSE(Control(FForm.get(), "BtnSliceFile")->isEnabled());
    EXPECT_TRUE(Control(FForm.get(), "BtnBrowseFile")->isEnabled());
    Click(FForm.get(), "BtnBrowseFile"); // cancelled
    EXPECT_FALSE(Control(FForm.get(), "BtnSliceFile")->isEnabled());
    EXPECT_TRUE(User.Boxes.empty());
}

TEST_F(FSlicerFormTest, ChoosingAFileFillsEveryField) {
    const std::string source = WriteFile("Documents.zip", Pattern(11));
    ChooseSource(source);
    ASSERT_EQ(User.OpenDialogs.size(), 1u);
    EXPECT_EQ(User.OpenDialogs[0].Filter, "Все файлы (*.*)|*.*");
    EXPECT_EQ(User.OpenDialogs[0].Options,
              TOpenDialog::PathMustExist | TOpenDialog::FileMustExist | TOpenDialog::EnableSizing);

    EXPECT_EQ(Text(FForm.get(), "LEdtFileName"), source);
    EXPECT_EQ(Text(FForm.get(), "LEdtFileSize"), "11 bytes");
    EXPECT_EQ(Text(FForm.get(), "LEdtPartsCount"), "2");
    EXPECT_EQ(Text(FForm.get(), "CmbBoxPartSize"), "6 bytes");
    EXPECT_EQ(Text(FForm.get(), "LEdtProjectFName"), Path("DocumentsZip.spr"));
    EXPECT_EQ(Control<QSlider>(FForm.get(), "TrackBarFParts")->value(), 2);
    for (const char* name : {"GrBoxOptions", "GrBoxProjectFile", "BtnBrowsePFName", "BtnSliceFile"})
        EXPECT_TRUE(Control(FForm.get(), name)->isEnabled()) << name;
}

// More parts than bytes is accepted here: 3 bytes in 50 parts rounds up to 1 byte. The second
// source must drop the 50 and start again at 2 parts, 10 / 2 = 5 bytes each.
TEST_F(FSlicerFormTest, SliderSetsPartsAndANewSourceResetsThemToTwo) {
    ChooseSource(WriteFile("three", "abc"));
    Control<QSlider>(FForm.get(), "TrackBarFParts")->setValue(50);
    EXPECT_EQ(Text(FForm.get(), "LEdtPartsCount"), "50");
    EXPECT_EQ(Text(FForm.get(), "CmbBoxPartSize"), "1 bytes");

    ChooseSource(WriteFile("ten", Pattern(10)));
    EXPECT_EQ(Control<QSlider>(FForm.get(), "TrackBarFParts")->value(), 2);
    EXPECT_EQ(Text(FForm.get(), "LEdtPartsCount"), "2");
    EXPECT_EQ(Text(FForm.get(), "CmbBoxPartSize"), "5 bytes");
}

// A sparse source of Size bytes: the dialog reads only its size.
std::string SparseFile(const std::string& Path, std::int64_t Size) {
    // resize_file needs an existing file, so the left side of the comma creates an empty one
    // before the path is passed on. The stream writes nothing, so its closing at the end of the
    // statement leaves the new size alone.
    std::filesystem::resize_file((std::ofstream(Path), Path), Size);
    return Path;
}

// One choice of part size and the slider position it must lead to. Typed is read only when Medium
// is -1.
struct TMediumCase {
    const char* Name;
    std::int64_t FileSize;
    int Medium; // the drop-down's row, or -1 for Typed
    const char* Typed;
    int Parts;   // the slider afterwards
    bool Warned; // more than 50 parts would be needed
};

// GoogleTest finds this overload by argument type and prints the case's name in failure messages
// instead of its raw bytes.
void PrintTo(const TMediumCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// WithParamInterface adds just the parameter. The fixture already has the Test base through
// FSlicerFormTest, and TestWithParam would bring in a second one.
class FSlicerMediumTest : public FSlicerFormTest,
                          public ::testing::WithParamInterface<TMediumCase> {};

TEST_P(FSlicerMediumTest, MovesTheSliderToTheSmallestCountThatFits) {
    const TMediumCase& c = GetParam();
    ChooseSource(SparseFile(Path("film.mkv"), c.FileSize));
    auto* slider = Control<QSlider>(FForm.get(), "TrackBarFParts");
    // Starts from a count that is neither the default 2 nor what a successful choice in the table
    // gives, so a choice that changes nothing shows up as 7.
    slider->setValue(7);
    auto* combo = Control<QComboBox>(FForm.get(), "CmbBoxPartSize");
    if (c.Medium >= 0) {
        combo->setCurrentIndex(c.Medium);
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
        // test emits it itself.
        emit combo->activated(c.Medium);
    } else {
        combo->setFocus();
        combo->lineEdit()->setText(QString::fromUtf8(c.Typed)); // keyClicks types ASCII only
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    }

    EXPECT_EQ(slider->value(), c.Parts);
    EXPECT_EQ(Text(FForm.get(), "LEdtPartsCount"), std::to_string(c.Parts));
    // The box ends up showing the real part size, not the size that was chosen. For 10 GiB in 3
    // parts that is (10737418240 + 2) / 3 = 3579139414 bytes, passed through FileSizeToStr.
    EXPECT_EQ(Text(FForm.get(), "CmbBoxPartSize"),
              FileSizeToStr((c.FileSize + c.Parts - 1) / c.Parts));
    // Must be an ASSERT: the lines below index Boxes[0], which does not exist if no box was shown.
    ASSERT_EQ(User.Boxes.size(), c.Warned ? 1u : 0u);
    if (c.Warned) {
        EXPECT_EQ(User.Boxes[0].Caption, "Внимание");
        EXPECT_NE(User.Boxes[0].Text.find("fileslicer-cli slice ФАЙЛ -s "), std::string::npos);
    }
    EXPECT_EQ(ProcessStateForm, nullptr); // Return never starts a run
    EXPECT_TRUE(FForm->isVisible());
}

constexpr std::int64_t GiB = std::int64_t{1} << 30;

// The sizes sit at the edges of the rounding. 8 GiB in two parts would be exactly 4 GiB each,
// which row 0 must refuse, hence 3. 9'400'000'001 bytes in two parts needs 4'700'000'001, one byte
// over 4.7 decimal gigabytes, hence 3. 50 mails of 25'000'000 bytes just fit; one byte more needs
// 51, so the slider keeps its 7 and a warning appears. A typed "1 ГБ" means 2^30 bytes, since a
// decimal gigabyte would need 11 parts. 4095M gives 10240 / 4095, rounded up to 3. Even a
// 1000-byte file keeps two parts.
INSTANTIATE_TEST_SUITE_P(
    Media, FSlicerMediumTest,
    ::testing::Values(TMediumCase{"Fat32FitsTenGiBInThree", 10 * GiB, 0, "", 3, false},
                      TMediumCase{"Fat32TakesThreeForExactlyEightGiB", 8 * GiB, 0, "", 3, false},
                      TMediumCase{"Fat32KeepsTwoForASmallFile", 1000, 0, "", 2, false},
                      TMediumCase{"DvdDecimalGigabytes", 9'400'000'001, 1, "", 3, false},
                      TMediumCase{"CdSevenHundredMiB", 7000LL << 20, 2, "", 10, false},
                      TMediumCase{"MailTwentyFiveMillionBytes", 50 * 25'000'000LL, 3, "", 50,
                                  false},
                      TMediumCase{"MailNeedsMoreThanFifty", 50 * 25'000'000LL + 1, 3, "", 7, true},
                      TMediumCase{"TypedGigabyte", 10 * GiB, -1, "1 ГБ", 10, false},
                      TMediumCase{"TypedWithSuffix", 10 * GiB, -1, "4095M", 3, false},
                      TMediumCase{"TypedNonsenseKeepsTheCount", 10 * GiB, -1, "много", 7, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The extension is compared with regard to case: ".SPR" does not count as the project extension,
// so ".spr" is added after it.
TEST_F(FSlicerFormTest, ChosenProjectNameGetsItsExtension) {
    ChooseSource(WriteFile("data.bin", Pattern(10)));
    User.Files.push_back(Path("backup.SPR"));
    Click(FForm.get(), "BtnBrowsePFName");
    ASSERT_EQ(User.OpenDialogs.size(), 2u);
    EXPECT_EQ(User.OpenDialogs[1].FileName, Path("dataBin.spr")); // preset to the current name
    EXPECT_EQ(User.OpenDialogs[1].Title, "Файл проекта");
    EXPECT_EQ(User.OpenDialogs[1].DefaultExt, "spr");
    EXPECT_EQ(Text(FForm.get(), "LEdtProjectFName"), Path("backup.SPR.spr"));
}

// The success box names the parts and their folder and offers to open it: OK leaves it, the
// other button hands the folder to the desktop's file manager.
TEST_F(FSlicerFormTest, FinishedRunReportsSuccessWithTheFolderAndCloses) {
    const std::string data = Pattern(20000);
    ChooseSource(WriteFile("data.bin", data));
    Control<QSlider>(FForm.get(), "TrackBarFParts")->setValue(3);
    std::vector<std::string> opened;
    // The opener is replaced so that no real file manager starts; the lambda records the folder
    // and reports success.
    const TFolderOpener previous = SetFolderOpener([&opened](const std::string& Folder) {
        opened.push_back(Folder);
        return true;
    });
    // Puts the old opener back however the test ends. The installed lambda refers to the local
    // vector opened, so it must not stay in place after this test.
    const auto restore = qScopeGuard([&previous] { SetFolderOpener(previous); });
    // Scripts the press of the box's other button, the one that opens the folder. Without it the
    // list of opened folders would stay empty.
    User.Actions = {true};
    Click(FForm.get(), "BtnSliceFile");

    const std::string folder = ExtractFileDir(Path("data.bin"));
    EXPECT_EQ(User.Boxes, std::vector{DoneBox("Разделение файла успешно завершено\nЧастей: 3\n"
                                              "Папка: " +
                                              folder)});
    EXPECT_EQ(opened, std::vector{folder});
    EXPECT_EQ(User.ProgressShownAtBox, std::vector{false}) << "the progress window goes first";
    EXPECT_FALSE(FForm->isVisible());
    EXPECT_TRUE(FForm->isEnabled());
    // The parts joined in order must equal the source byte for byte. Comparing inside EXPECT_TRUE
    // keeps a failure from printing 20000 bytes.
    EXPECT_TRUE(ReadFile(Path("dataBin(part 1 of 3 ).spt")) +
                    ReadFile(Path("dataBin(part 2 of 3 ).spt")) +
                    ReadFile(Path("dataBin(part 3 of 3 ).spt")) ==
                data);
    EXPECT_TRUE(Exists(Path("dataBin.spr")));
    // The progress window is gone only after pending events have run, so the pointer is checked
    // after this.
    FlushEvents();
    EXPECT_EQ(ProcessStateForm, nullptr);
}

// The recovery-parts box sets how many recovery files the slice writes beside the parts (none
// for 0); the next dialog starts with the count chosen last.
class FSlicerRecoveryTest : public FSlicerFormTest, public ::testing::WithParamInterface<int> {};

TEST_P(FSlicerRecoveryTest, WritesThatManyRecoveryFilesAndRemembersTheCount) {
    const int count = GetParam();
    // The remembered count outlives the dialog. Without this reset a run with 3 would make the
    // next test that expects 0 at the start fail.
    const auto forget = qScopeGuard([] { RememberRecoveryCount(0); });
    QSpinBox* spin = Control<QSpinBox>(FForm.get(), "SpinBoxRecovery");
    EXPECT_EQ(spin->value(), 0);
    EXPECT_EQ(spin->maximum(), 8);
    EXPECT_FALSE(spin->isEnabled()) << "enabled with the other parameters";
    ChooseSource(WriteFile("data.bin", Pattern(30000)));
    Control<QSlider>(FForm.get(), "TrackBarFParts")->setValue(3);
    spin->setValue(count);
    Click(FForm.get(), "BtnSliceFile");

    ASSERT_EQ(User.Boxes.size(), 1u);
    EXPECT_EQ(User.Boxes[0].Caption, "Сообщение") << User.Boxes[0].Text;
    // The comparison depends on order, so the names are listed sorted by byte: '.' comes before
    // 'B', and '(' before '.'. The recovery files, "rec", therefore go in before "sha256".
    std::vector<std::string> expected{"data.bin", "dataBin(part 1 of 3 ).spt",
                                      "dataBin(part 2 of 3 ).spt", "dataBin(part 3 of 3 ).spt",
                                      "dataBin.spr"};
    for (int n = 1; n <= count; ++n)
        expected.push_back("dataBin.spr.rec" + std::to_string(n));
    expected.push_back("dataBin.spr.sha256");
    EXPECT_EQ(Dir.Entries(), expected);
    // A second dialog, never shown, must start with the count just used. The temporary lives until
    // the whole statement ends, so the spin box it owns is still valid when its value is read.
    EXPECT_EQ(TFSlicerForm(nullptr).findChild<QSpinBox*>("SpinBoxRecovery")->value(), count);
}

INSTANTIATE_TEST_SUITE_P(Counts, FSlicerRecoveryTest, ::testing::Values(0, 3));

// An old project under the chosen name, and its one part.
void WriteOldProject(const std::string& Project, const std::string& Part) {
    // The project is CRLF-separated text: the source's name, its size (3, the length of "old"),
    // then the part names, one per line.
    WriteFile(Project, "old.bin\r\n3\r\nold.spt\r\n");
    WriteFile(Part, "old");
}

// No answer is queued, so the question is answered with No. Nothing on disk may change, and no
// progress window may be left.
TEST_F(FSlicerFormTest, NoToReplaceLeavesTheOldProjectAndTheDialogOpen) {
    ChooseSource(WriteFile("data.bin", Pattern(100)));
    WriteOldProject(Path("dataBin.spr"), Path("old.spt"));
    Click(FForm.get(), "BtnSliceFile");

    EXPECT_EQ(User.Boxes,
              std::vector{Box("Проект " + Path("dataBin.spr") + " уже существует. Заменить его?",
                              TMessageKind::Confirmation)});
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_EQ(ReadFile(Path("dataBin.spr")), "old.bin\r\n3\r\nold.spt\r\n");
    EXPECT_EQ(ReadFile(Path("old.spt")), "old");
    EXPECT_EQ(Dir.Entries(), (std::vector<std::string>{"data.bin", "dataBin.spr", "old.spt"}));
    EXPECT_EQ(ProcessStateForm, nullptr);
}

// Even after a Yes the old files are checked before anything is deleted: one read-only part stops
// the replacement, and both old files stay. The warning names the file at fault.
TEST_F(FSlicerFormTest, ReadOnlyPartOfTheOldProjectStopsTheRun) {
    ChooseSource(WriteFile("data.bin", Pattern(100)));
    WriteOldProject(Path("dataBin.spr"), Path("old.spt"));
    SetReadOnly(Path("old.spt"), true);
    User.Answers = {true};
    Click(FForm.get(), "BtnSliceFile");

    const std::string project = Path("dataBin.spr");
    EXPECT_EQ(User.Boxes, (std::vector{Box("Проект " + project + " уже существует. Заменить его?",
                                           TMessageKind::Confirmation),
                                       Box("Невозможно перезаписать проект " + project +
                                               " имеющий файлы с атрибутом Только чтение\n"
                                               "Файл только для чтения: " +
                                               Path("old.spt"),
                                           TMessageKind::Warning)}));
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_EQ(Dir.Entries(), (std::vector<std::string>{"data.bin", "dataBin.spr", "old.spt"}));
    SetReadOnly(Path("old.spt"), false);
}

// old.spt is not a name the new project uses, so its absence from the listing shows that the old
// parts are deleted and not merely overwritten.
TEST_F(FSlicerFormTest, YesToReplaceDeletesTheOldProjectAndSlices) {
    ChooseSource(WriteFile("data.bin", Pattern(100)));
    WriteOldProject(Path("dataBin.spr"), Path("old.spt"));
    User.Answers = {true};
    Click(FForm.get(), "BtnSliceFile");

    EXPECT_TRUE(User.Texts().back().starts_with("Разделение файла успешно завершено\n"));
    EXPECT_EQ(Dir.Entries(), (std::vector<std::string>{"data.bin", "dataBin(part 1 of 2 ).spt",
                                                       "dataBin(part 2 of 2 ).spt", "dataBin.spr",
                                                       "dataBin.spr.sha256"}));
}

// The old project's space is freed behind the window: the result comes, and the window
// keeps handling events, while the old files are still held (the closer is held here).
TEST_F(FSlicerFormTest, ReplacingAProjectNeverWaitsForTheOldFilesSpace) {
    ChooseSource(WriteFile("data.bin", Pattern(3000)));
    WriteOldProject(Path("dataBin.spr"), Path("old.spt"));
    User.Answers = {true};
    const std::string dir = Dir.Path();
    {
        // Keeps removed files open while it lives. The inner scope has to end before
        // WaitForBackgroundCloses, which waits for the very closes held back here.
        const THeldBackgroundCloses closerHeld;
        Click(FForm.get(), "BtnSliceFile");

        EXPECT_TRUE(User.Texts().back().starts_with("Разделение файла успешно завершено\n"));
        EXPECT_EQ(Dir.Entries(), (std::vector<std::string>{"data.bin", "dataBin(part 1 of 2 ).spt",
                                                           "dataBin(part 2 of 2 ).spt",
                                                           "dataBin.spr", "dataBin.spr.sha256"}));
        bool fired = false;
        // A zero timer fires only when the event loop runs, so its firing shows that the window's
        // thread is not blocked by the held closes.
        QTimer::singleShot(0, [&fired] { fired = true; });
        EXPECT_TRUE(QTest::qWaitFor([&fired] { return fired; }));
        // A file removed from its directory keeps its disk space while a descriptor to it is open.
        // The listing above no longer shows the old files, yet both are still counted here.
        EXPECT_EQ(OpenRemovedFiles(dir), 2) << "the old part and project file, not yet freed";
    }
    WaitForBackgroundCloses();
    EXPECT_EQ(OpenRemovedFiles(dir), 0);
}

TEST_F(FSlicerFormTest, AStoppedRunReportsBeforeItsOutputIsFreed) {
    ChooseSource(WriteFile("data.bin", Pattern(200000)));
    Control<QSlider>(FForm.get(), "TrackBarFParts")->setValue(3);
    const std::string dir = Dir.Path();
    {
        const THeldBackgroundCloses closerHeld;
        // Stop once the first part is copied.
        TOnRunProgress onProgress([&](int Percent) {
            // A report may come while no progress window exists, and at 0 percent nothing has been
            // copied yet; both are passed over.
            if (ProcessStateForm && Percent > 0)
                Click(ProcessStateForm, "BtnCancel");
        });
        Click(FForm.get(), "BtnSliceFile");

        EXPECT_EQ(User.Texts(),
                  std::vector<std::string>{"Разделение файла прервано пользователем"});
        // The output's names disappear at once, even though the space behind them is still held.
        EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"data.bin"});
        // A lower bound, because how many output files the run has open when it stops depends on
        // how far it got.
        EXPECT_GE(OpenRemovedFiles(dir), 1) << "the unfinished part, not yet freed";
        // The dialog stays with its choices, ready for another try.
        EXPECT_TRUE(FForm->isVisible());
        EXPECT_TRUE(FForm->isEnabled());
        EXPECT_EQ(Text(FForm.get(), "LEdtFileName"), Path("data.bin"));
        EXPECT_EQ(Text(FForm.get(), "LEdtPartsCount"), "3");
        EXPECT_TRUE(Control(FForm.get(), "BtnSliceFile")->isEnabled());
    }
    WaitForBackgroundCloses();
    EXPECT_EQ(OpenRemovedFiles(dir), 0);
}

// The project path is the source itself, so writing the project would destroy the file being
// sliced. The error must come instead of the usual question about replacing an existing file, and
// the source must keep its bytes.
TEST_F(FSlicerFormTest, ProjectThatWouldOverwriteItsSourceIsRefused) {
    const std::string source = WriteFile("self.spr", "precious");
    ChooseSource(source);
    User.Files.push_back(source);
    Click(FForm.get(), "BtnBrowsePFName");
    // Makes sure the refusal below is tested with the clashing path. With another project name the
    // slice would simply run.
    ASSERT_EQ(Text(FForm.get(), "LEdtProjectFName"), source);
    Click(FForm.get(), "BtnSliceFile");

    ASSERT_EQ(User.Boxes.size(), 1u); // the reason alone, as fileslicer-cli shows it
    EXPECT_EQ(User.Boxes[0].Text, "Невозможно разделить файл " + source + ": файл " + source +
                                      " совпадает с разделяемым файлом");
    EXPECT_EQ(User.Boxes[0].Caption, "Ошибка");
    EXPECT_FALSE(User.Boxes[0].YesNo);
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_EQ(ReadFile(source), "precious");
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"self.spr"});
}

TEST_F(FSlicerFormTest, OldProjectListingTheSourceIsNotReplaced) {
    const std::string source = WriteFile("data.bin", "precious");
    ChooseSource(source);
    WriteOldProject(Path("dataBin.spr"), Path("old.spt"));
    // Adds the source to the old project's part list. Replacing that project deletes its parts, so
    // a Yes would delete the file about to be sliced. The temporary stream closes at the end of
    // the statement, so the line is on disk before the click.
    std::ofstream(Path("dataBin.spr"), std::ios::app | std::ios::binary) << "data.bin\r\n";
    Click(FForm.get(), "BtnSliceFile");

    ASSERT_EQ(User.Boxes.size(), 1u); // refused before the replace question
    EXPECT_EQ(User.Boxes[0].Caption, "Ошибка");
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_EQ(ReadFile(source), "precious");
    EXPECT_EQ(Dir.Entries(), (std::vector<std::string>{"data.bin", "dataBin.spr", "old.spt"}));
}

TEST_F(FSlicerFormTest, CancelDuringTheCopyStopsOnceAndLeavesNothing) {
    ChooseSource(WriteFile("data.bin", Pattern(200000)));
    Control<QSlider>(FForm.get(), "TrackBarFParts")->setValue(3);
    // QPointer turns null when the window is destroyed, which lets the end of the test tell a
    // deleted window from a hidden one.
    QPointer<TProcessStateForm> progress;
    // Stops once the first block is copied: the bar has moved.
    TOnRunProgress onProgress([&](int Percent) {
        // Once progress is set the callback does nothing more, so the checks and the two clicks
        // happen a single time.
        if (progress || !ProcessStateForm || Percent == 0)
            return;
        progress = ProcessStateForm;
        EXPECT_TRUE(progress->isVisible());
        EXPECT_TRUE(progress->isEnabled());
        EXPECT_FALSE(FForm->isEnabled());
        // The refused close is not forgotten: the dialog hides itself once the run has ended. In
        // the stopped run above, where no close was asked for, the dialog stays open.
        EXPECT_FALSE(FForm->close()); // a running dialog stays
        EXPECT_TRUE(FForm->isVisible());
        EXPECT_EQ(progress->Label1->text(), QStringLiteral("Разделение файла"));
        Click(progress, "BtnCancel");
        // The second click must not lead to a second report; one box is expected below.
        Click(progress, "BtnCancel");
    });
    Click(FForm.get(), "BtnSliceFile");

    // Shows that the callback got as far as its checks. Without it a run that never reported
    // progress would skip them unnoticed.
    ASSERT_FALSE(progress.isNull());
    EXPECT_EQ(User.Boxes,
              std::vector{Box("Разделение файла прервано пользователем", TMessageKind::Warning)});
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"data.bin"});
    EXPECT_FALSE(FForm->isVisible()) << "the close asked for during the run comes after it";
    FlushEvents();
    EXPECT_TRUE(progress.isNull());
    EXPECT_EQ(ProcessStateForm, nullptr);
}

// Through the main window: an error in the run is reported in one box with its reason, the
// dialog stays with its choices, and the program goes on.
TEST_F(FSlicerFormTest, ErrorDuringTheRunIsReportedOnceAndTheDialogStays) {
    // The main window creates its own dialog and sets FSlicerForm, so the fixture's dialog has to
    // go first.
    FForm.reset();
    TMainForm mainForm;
    MainForm = &mainForm;
    mainForm.show();
    const std::string source = WriteFile("data.bin", Pattern(30000));
    const std::string blocker = Path("dataBin(part 2 of 2 ).spt");
    // A directory under the second part's name makes creating that part fail in the middle of the
    // run. mkpath succeeds on an existing directory, so repeating it with every report does no
    // harm.
    TOnRunProgress onProgress([&](int) { QDir().mkpath(ToQt(blocker)); });

    bool stayed = false;
    // Queued before the click because BtnShowSliceFrm runs the dialog modally and the click does
    // not return until it closes. The dialog's own event loop picks the call up and plays the
    // user's steps.
    QMetaObject::invokeMethod(
        &mainForm,
        [&] {
            ASSERT_NE(FSlicerForm, nullptr);
            User.Files.push_back(source);
            Click(FSlicerForm, "BtnBrowseFile");
            Click(FSlicerForm, "BtnSliceFile");
            stayed = FSlicerForm && FSlicerForm->isVisible() && FSlicerForm->isEnabled() &&
                     Text(FSlicerForm, "LEdtFileName") == source;
            // Ends the modal run. If the dialog stayed open, the click on BtnShowSliceFrm would
            // never return.
            if (FSlicerForm)
                FSlicerForm->reject();
        },
        Qt::QueuedConnection);
    Click(&mainForm, "BtnShowSliceFrm");

    ASSERT_EQ(User.Boxes.size(), 1u);
    EXPECT_EQ(User.Boxes[0].Caption, "Ошибка");
    EXPECT_EQ(User.Boxes[0].Icon, QMessageBox::Critical);
    EXPECT_TRUE(User.Boxes[0].Text.starts_with("Разделение файла прервано\n" + blocker + ": "))
        << User.Boxes[0].Text;
    EXPECT_EQ(User.ProgressShownAtBox, std::vector{false}) << "the progress window goes first";
    EXPECT_TRUE(stayed) << "the dialog stays open with its choices";
    EXPECT_EQ(FSlicerForm, nullptr);
    // The blocking directory is the test's own and stays; the first part, written before the
    // error, must be gone.
    EXPECT_EQ(Dir.Entries(), (std::vector<std::string>{"data.bin", "dataBin(part 2 of 2 ).spt"}));

    // Opens the dialog a second time to show that the failed run left the main window usable.
    bool reopened = false;
    QMetaObject::invokeMethod(
        &mainForm,
        [&] {
            reopened = FSlicerForm != nullptr && FSlicerForm->isVisible();
            if (FSlicerForm)
                FSlicerForm->reject();
        },
        Qt::QueuedConnection);
    Click(&mainForm, "BtnShowSliceFrm");
    EXPECT_TRUE(reopened);
    EXPECT_TRUE(mainForm.isEnabled());
}

// Lowers this process's file-size limit while it lives, as a full disk stops a writer: a write
// beyond Limit fails with EFBIG (SIGXFSZ ignored meanwhile).
class TFileSizeLimit {
public:
    // The signal is ignored before the limit drops, because the default action of SIGXFSZ ends the
    // process instead of letting the write fail.
    explicit TFileSizeLimit(rlim_t Limit)
        : FSignal(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &FSaved);
        // A limit that would not lower the present one is skipped. RLIM_INFINITY always ends here,
        // so the test tables can use it for "no limit".
        if (Limit >= FSaved.rlim_cur)
            return;
        rlimit lowered = FSaved;
        // Only the soft limit changes. A process may raise its soft limit again up to the hard one
        // without privileges, which the destructor relies on.
        lowered.rlim_cur = Limit;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Undone in reverse order: the limit is raised first, so no write can meet the lowered limit
    // with the default signal action back in force.
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &FSaved);
        std::signal(SIGXFSZ, FSignal);
    }
    // A copy would restore the limit and the signal handler a second time, possibly while the
    // first object still needs them.
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FSaved{};
    void (*FSignal)(int);
};

// A slice that cannot go on shows one box: why, and what to do about it. The dialog stays with
// its choices, and nothing of the run is left.
struct TSliceFailure {
    // Also becomes part of the GoogleTest test name, so it may hold only ASCII letters, digits and
    // underscores.
    const char* Name;
    rlim_t FileSizeLimit;    // RLIM_INFINITY: none
    std::string ProjectName; // chosen in the test's directory; empty: the default name
    // The box's text, given the path of the first part.
    std::function<std::string(const std::string& FirstPart)> Expected;
};

void PrintTo(const TSliceFailure& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class FSlicerFailureTest : public FSlicerFormTest,
                           public ::testing::WithParamInterface<TSliceFailure> {};

TEST_P(FSlicerFailureTest, ShowsOneBoxWithTheReasonAndAdviceAndTheDialogStays) {
    const std::string source = WriteFile("data.bin", Pattern(300000));
    ChooseSource(source);
    std::string stem = "dataBin";
    if (!GetParam().ProjectName.empty()) {
        User.Files.push_back(Path(GetParam().ProjectName + ".spr"));
        Click(FForm.get(), "BtnBrowsePFName");
        stem = GetParam().ProjectName;
    }
    // Read before the run, to check afterwards that the failure did not change the chosen project.
    const std::string project = Text(FForm.get(), "LEdtProjectFName");
    {
        // The limit covers just the click. It applies to the whole process, and the 300000-byte
        // source, written earlier, would itself exceed 65536.
        const TFileSizeLimit limit(GetParam().FileSizeLimit);
        Click(FForm.get(), "BtnSliceFile");
    }
    ASSERT_EQ(User.Boxes.size(), 1u);
    EXPECT_EQ(User.Boxes[0],
              Box(GetParam().Expected(Path(stem + "(part 1 of 2 ).spt")), TMessageKind::Error));
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_TRUE(FForm->isEnabled());
    EXPECT_EQ(Text(FForm.get(), "LEdtFileName"), source);
    EXPECT_EQ(Text(FForm.get(), "LEdtProjectFName"), project);
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"data.bin"});
    FlushEvents();
    EXPECT_EQ(ProcessStateForm, nullptr);
}

// Two parts of 300000 bytes are 150000 each, so the first one runs into the 65536 limit. In the
// other row "(part 1 of 2 ).spt" adds 18 bytes to the 240-letter stem, giving 258, over the 255
// allowed. The project name itself, 240 + 4 = 244, still fits, so it can be chosen and the failure
// comes from the part name.
INSTANTIATE_TEST_SUITE_P(
    Failures, FSlicerFailureTest,
    ::testing::Values(
        TSliceFailure{"FileSizeLimit", 65536, "",
                      [](const std::string& FirstPart) {
                          return "Разделение файла прервано\n" + FirstPart +
                                 ": Файл слишком велик\nФайлы такого размера не помещаются на "
                                 "это устройство: выберите больше частей или другую папку для "
                                 "проекта";
                      }},
        TSliceFailure{"ProjectNameTooLong", RLIM_INFINITY, std::string(240, 'n'),
                      [](const std::string& FirstPart) {
                          return "Имя файла слишком длинное: " + FirstPart + " (" +
                                 std::to_string(ExtractFileName(FirstPart).size()) +
                                 " байт, допустимо не более 255)\nВыберите более короткое имя "
                                 "проекта";
                      }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The end of a run, done or failed, is told on the desktop once, and only when it took a while
// and the user is looking at another program; a stop the user asked for is not told.
struct TNoticeCase {
    const char* Name;
    std::chrono::seconds Took;
    bool Active; // a window of the program is active at the end
    bool Stop;
    // The text is "done" or "full" as a mark, because the real one contains the test directory's
    // path, known only at run time. The test replaces the mark before comparing.
    std::vector<std::string> Told;        // the notification's title and text; none when empty
    rlim_t FileSizeLimit = RLIM_INFINITY; // lower: the run fails on a full disk
};

void PrintTo(const TNoticeCase& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class FSlicerNoticeTest : public FSlicerFormTest,
                          public ::testing::WithParamInterface<TNoticeCase> {};

TEST_P(FSlicerNoticeTest, TellsTheEndOfALongRunWhileTheUserLooksElsewhere) {
    const TNoticeCase& c = GetParam();
    ChooseSource(WriteFile("data.bin", Pattern(600000)));
    TTransferRate::TClock::time_point now{};
    // The run reads its time from the local variable now, so a minute passes without waiting.
    const TRunClock previousClock = SetRunClock([&now] { return now; });
    std::vector<std::string> told;
    int notices = 0;
    const TDesktopNotifier previousNotifier =
        SetDesktopNotifier([&](const std::string& Summary, const std::string& Body) {
            told = {Summary, Body};
            // Counted separately because told keeps just the last notification; a repeated one
            // would otherwise go unseen.
            ++notices;
        });
    // The hooks refer to locals of this test. The guard is declared after them and is therefore
    // destroyed first, so the hooks are back before those locals die.
    const auto restore = qScopeGuard([&] {
        SetRunClock(previousClock);
        SetDesktopNotifier(previousNotifier);
    });
    bool once = false;
    TOnRunProgress onProgress([&](int) {
        // exchange returns the old value, so only the first report gets past this line. The clock
        // then advances by Took once, however many reports follow.
        if (std::exchange(once, true))
            return;
        now += c.Took;
        // Decides what the program sees as the active window when the run ends: its own progress
        // window, or none.
        if (c.Active)
            QApplication::setActiveWindow(ProcessStateForm);
        else
            QApplication::setActiveWindow(nullptr); // the user went to another program
        if (c.Stop)
            Click(ProcessStateForm, "BtnCancel");
    });
    {
        const TFileSizeLimit limit(c.FileSizeLimit);
        Click(FForm.get(), "BtnSliceFile");
    }

    std::vector<std::string> expected = c.Told;
    if (!expected.empty() && expected[1] == "done")
        expected[1] = "Частей: 2\nПапка: " + ExtractFileDir(Path("data.bin"));
    if (!expected.empty() && expected[1] == "full")
        expected[1] = Path("dataBin(part 1 of 2 ).spt") +
                      ": Файл слишком велик\nФайлы такого размера не помещаются на это "
                      "устройство: выберите больше частей или другую папку для проекта";
    EXPECT_EQ(told, expected);
    EXPECT_EQ(notices, expected.empty() ? 0 : 1);
}

// NotifyAfter itself already counts as long, while one second less does not. For the failing row,
// 600000 bytes in two parts are 300000 each, over the limit of 256 << 10 = 262144, so the first
// part cannot be finished.
INSTANTIATE_TEST_SUITE_P(
    Runs, FSlicerNoticeTest,
    ::testing::Values(
        TNoticeCase{"LongWhileAway",
                    NotifyAfter,
                    false,
                    false,
                    {"Разделение файла успешно завершено", "done"}},
        TNoticeCase{"LongWhileLooking", std::chrono::seconds(60), true, false, {}},
        TNoticeCase{"ShortWhileAway", NotifyAfter - std::chrono::seconds(1), false, false, {}},
        TNoticeCase{"StoppedWhileAway", std::chrono::seconds(60), false, true, {}},
        TNoticeCase{"FailedWhileAway",
                    NotifyAfter,
                    false,
                    false,
                    {"Разделение файла прервано", "full"},
                    256 << 10}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Closing the main window while a run goes on stops the run; the window closes once the run
// has ended and reported.
TEST_F(FSlicerFormTest, ClosingTheMainWindowDuringARunStopsItThenCloses) {
    FForm.reset();
    TMainForm mainForm;
    MainForm = &mainForm;
    mainForm.show();
    const std::string source = WriteFile("data.bin", Pattern(3 << 20));
    bool refused = false;
    TOnRunProgress onProgress([&](int) {
        // Asks until one close is refused, then no more: a single request must be enough to stop
        // the run and close the window later.
        if (!refused && mainForm.isVisible())
            refused = !mainForm.close();
    });
    QMetaObject::invokeMethod(
        &mainForm,
        [&] {
            ASSERT_NE(FSlicerForm, nullptr);
            User.Files.push_back(source);
            Click(FSlicerForm, "BtnBrowseFile");
            Click(FSlicerForm, "BtnSliceFile");
        },
        Qt::QueuedConnection);
    // The queued steps never dismiss the dialog themselves. The pending close of the main window
    // has to end its modal run, or this click would not return.
    Click(&mainForm, "BtnShowSliceFrm");

    EXPECT_TRUE(refused) << "the close waits for the run";
    EXPECT_EQ(User.Boxes,
              std::vector{Box("Разделение файла прервано пользователем", TMessageKind::Warning)});
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"data.bin"});
    // The window may still be visible when the click returns, so events are processed until the
    // postponed close takes effect or the wait times out.
    EXPECT_TRUE(QTest::qWaitFor([&mainForm] { return !mainForm.isVisible(); }));
    MainForm = nullptr;
}

} // namespace
