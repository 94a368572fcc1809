#include "UiTestSupport.h"

#include "FSlicerFrm.h"
#include "MessageBox.h"
#include "ProcessStateFrm.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

using ProcessStateFormTest = TUiTest;

// Records the value a progress bar shows at each of its paints.
class TPaintRecorder : public QObject {
public:
    explicit TPaintRecorder(QProgressBar* Bar)
        : FBar(Bar) {
        Bar->installEventFilter(this);
    }
    std::vector<int> Painted;

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint)
            Painted.push_back(FBar->value());
        return false;
    }

private:
    QProgressBar* FBar;
};

TEST_F(ProcessStateFormTest, ProgressSchedulesARepaintOfTheBarInsteadOfPaintingAtOnce) {
    TProcessStateForm form(nullptr);
    ProcessStateForm = &form;
    form.show();
    FlushEvents();
    TPaintRecorder recorder(form.ProgressBar1);
    for (const int percent : {1, 40, 250, -5, 100}) {
        recorder.Painted.clear();
        form.ShowProgress(percent);
        const int shown = std::clamp(percent, 0, 100);
        EXPECT_EQ(form.ProgressBar1->value(), shown) << percent;
        EXPECT_EQ(recorder.Painted, std::vector<int>{}) << "painted inside the call: " << percent;
        FlushEvents(); // as the window thread's event loop does while the run's worker goes on
        EXPECT_EQ(recorder.Painted, std::vector<int>{shown}) << percent;
    }
    recorder.Painted.clear();
    form.ShowProgress(100); // unchanged: nothing to draw
    FlushEvents();
    EXPECT_EQ(recorder.Painted, std::vector<int>{});
    EXPECT_TRUE(form.ProgressBar1->updatesEnabled());
}

TEST_F(ProcessStateFormTest, RefusesEveryCloseAndOnlyRaisesTheStopFlag) {
    ProcessStateForm = new TProcessStateForm(nullptr);
    QPointer<TProcessStateForm> form = ProcessStateForm;
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tovrin File Slicer"));
    EXPECT_FALSE(form->StopRequested());
    form->ShowProgress(40);
    EXPECT_EQ(form->ProgressBar1->value(), 40);

    Click(form, "BtnCancel");
    Click(form, "BtnCancel");
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->StopRequested());
    EXPECT_TRUE(form->StopSource().get_token().stop_requested()); // what the run is handed

    EXPECT_FALSE(form->close()); // the title bar's close button
    EXPECT_TRUE(form->isVisible());

    form->Release();
    FlushEvents();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(ProcessStateForm, nullptr);
}

TEST_F(ProcessStateFormTest, EnterOnTheFocusedCancelButtonRequestsTheStop) {
    TProcessStateForm form(nullptr);
    form.show();
    auto* cancel = form.findChild<QPushButton*>("BtnCancel");
    ASSERT_NE(cancel, nullptr);
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
    EXPECT_TRUE(form.StopRequested());
    EXPECT_TRUE(form.isVisible());
}

TEST_F(ProcessStateFormTest, ClosingThroughTheTitleBarAloneRequestsTheStop) {
    TProcessStateForm form(nullptr);
    form.show();
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.StopRequested());
    EXPECT_TRUE(form.isVisible());
}

// A worker's reports reach the bar as queued calls: a burst of them costs one repaint, of
// the latest value, and nothing is painted on the worker's thread.
TEST_F(ProcessStateFormTest, ReportsFromAWorkerAreCoalescedIntoOneRepaintOfTheLatest) {
    TProcessStateForm form(nullptr);
    form.show();
    FlushEvents();
    TPaintRecorder recorder(form.ProgressBar1);
    {
        TProgressRelay relay(&form);
        std::thread([&relay] {
            for (int percent = 0; percent <= 100; ++percent)
                relay.Report({percent, percent * 1000, 100000, "/d/a.spt"});
        }).join();
        EXPECT_EQ(form.ProgressBar1->value(), 0) << "set on the worker's thread";
        FlushEvents();
        EXPECT_EQ(form.ProgressBar1->value(), 100);
        FlushEvents();
        EXPECT_EQ(recorder.Painted, std::vector<int>{100});

        // A report made while the repaint slot is taken is shown once the slot is over.
        recorder.Painted.clear();
        std::thread([&relay] { relay.Report({40, 40000, 100000, "/d/a.spt"}); }).join();
        EXPECT_TRUE(QTest::qWaitFor([&form] { return form.ProgressBar1->value() == 40; }));
        FlushEvents();
        EXPECT_EQ(recorder.Painted, std::vector<int>{40});
    }
    FlushEvents(); // a relay gone takes its pending calls with it
}

// Sets the run clock while it lives: the time is what the test says.
class TTestClock {
public:
    TTestClock()
        : FPrevious(SetRunClock([this] { return Now; })) {}
    ~TTestClock() { SetRunClock(std::move(FPrevious)); }
    TTestClock(const TTestClock&) = delete;
    TTestClock& operator=(const TTestClock&) = delete;

    TTransferRate::TClock::time_point Now{};

private:
    TRunClock FPrevious;
};

// Beneath the bar: the file being written (its name only, shortened in the middle to fit), the
// percentage and the bytes done of the total; speed and time left once the run has gone on
// for a while.
TEST_F(ProcessStateFormTest, TellsTheFileHowFarAndOnceWarmedUpTheSpeedAndTimeLeft) {
    using namespace std::chrono;
    TTestClock clock;
    TProcessStateForm form(nullptr);
    form.show();
    form.StartRun(RunLabel(TRunKind::Slice));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Разделение файла"));
    constexpr std::int64_t MB = 1000 * 1000;

    clock.Now += milliseconds(500);
    form.ShowProgress(TRunProgressReport{10, 10 * MB, 100 * MB, "/d/dataBin(part 1 of 3 ).spt"});
    EXPECT_EQ(form.ProgressBar1->value(), 10);
    EXPECT_EQ(form.LblFileName->text(), QStringLiteral("Файл: dataBin(part 1 of 3 ).spt"));
    const QString early = form.LblProgress->text();
    EXPECT_TRUE(early.startsWith(QStringLiteral("10 % · "))) << early.toStdString();
    EXPECT_TRUE(early.contains(QStringLiteral("МБ из "))) << early.toStdString();
    EXPECT_FALSE(early.contains('\n')) << "no speed yet: " << early.toStdString();

    clock.Now += milliseconds(1500); // 40 MB in 2 s: 20 MB a second, 60 MB left
    form.ShowProgress(TRunProgressReport{40, 40 * MB, 100 * MB, "/d/dataBin(part 2 of 3 ).spt"});
    const QStringList lines = form.LblProgress->text().split('\n');
    ASSERT_EQ(lines.size(), 2) << form.LblProgress->text().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("40 % · ") + QLocale().toString(38.1, 'f', 1) +
                            QStringLiteral(" МБ из ") + QLocale().toString(95.4, 'f', 1) +
                            QStringLiteral(" МБ"));
    EXPECT_EQ(lines[1], QLocale().toString(19.1, 'f', 1) + QStringLiteral(" МБ/с · осталось 0:03"));
    EXPECT_EQ(form.LblFileName->text(), QStringLiteral("Файл: dataBin(part 2 of 3 ).spt"));

    form.ShowProgress(TRunProgressReport{40, 40 * MB, 100 * MB, "/d/" + std::string(200, 'x')});
    const QString shortened = form.LblFileName->text();
    EXPECT_TRUE(shortened.contains(QChar(0x2026))) << shortened.toStdString();
    EXPECT_LE(QFontMetrics(form.LblFileName->font()).horizontalAdvance(shortened),
              form.LblFileName->width());
    // Everything stays inside the window's designed size.
    EXPECT_EQ(form.size(), QSize(342, 141));
    for (const QLabel* label : {form.LblFileName, form.LblProgress})
        EXPECT_TRUE(form.rect().contains(label->geometry())) << label->objectName().toStdString();
}

using RunWindowsTest = TUiTest;

// Escape in the progress window stops a running slice as "Отмена" does.
TEST_F(RunWindowsTest, EscapeInTheProgressWindowStopsTheRun) {
    TFSlicerForm form(nullptr);
    FSlicerForm = &form;
    form.show();
    User.Files.push_back(WriteFile("data.bin", Pattern(200000)));
    Click(&form, "BtnBrowseFile");
    bool pressed = false;
    // Escape once the first block is copied: the bar has moved.
    TOnRunProgress onProgress([&](int Percent) {
        if (!pressed && ProcessStateForm && Percent > 0) {
            pressed = true;
            QTest::keyClick(ProcessStateForm, Qt::Key_Escape);
        }
    });
    Click(&form, "BtnSliceFile");
    EXPECT_EQ(User.Boxes,
              std::vector{Box("Разделение файла прервано пользователем", TMessageKind::Warning)});
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"data.bin"});
    FlushEvents();
    FSlicerForm = nullptr;
}

// The progress window, its "Отмена" with it, is gone before the result box comes, which is
// shown over the dialog, enabled again.
TEST_F(RunWindowsTest, TheProgressWindowIsHiddenBeforeTheResultBox) {
    TFSlicerForm form(nullptr);
    FSlicerForm = &form;
    form.show();
    User.Files.push_back(WriteFile("data.bin", Pattern(5000)));
    Click(&form, "BtnBrowseFile");
    std::vector<bool> progressVisible;
    std::vector<bool> dialogEnabled;
    TMessageBoxScript user = SetMessageBoxScript({});
    SetMessageBoxScript([&](const TMessageBoxRequest& Request) {
        const auto windows = QApplication::topLevelWidgets();
        progressVisible.push_back(std::any_of(windows.begin(), windows.end(), [](QWidget* W) {
            return W->inherits("TProcessStateForm") && W->isVisible();
        }));
        dialogEnabled.push_back(form.isEnabled());
        return user(Request);
    });
    Click(&form, "BtnSliceFile");
    SetMessageBoxScript(user);
    ASSERT_EQ(User.Boxes.size(), 1u);
    EXPECT_EQ(User.Boxes[0].Caption, "Сообщение");
    EXPECT_EQ(progressVisible, std::vector{false});
    EXPECT_EQ(dialogEnabled, std::vector{true});
    FlushEvents();
    FSlicerForm = nullptr;
}

} // namespace
