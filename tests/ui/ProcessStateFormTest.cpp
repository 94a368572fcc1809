#include "UiTestSupport.h"

#include "ProcessStateFrm.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>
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
                relay.Report(percent);
        }).join();
        EXPECT_EQ(form.ProgressBar1->value(), 0) << "set on the worker's thread";
        FlushEvents();
        EXPECT_EQ(form.ProgressBar1->value(), 100);
        FlushEvents();
        EXPECT_EQ(recorder.Painted, std::vector<int>{100});

        // A report made while the repaint slot is taken is shown once the slot is over.
        recorder.Painted.clear();
        std::thread([&relay] { relay.Report(40); }).join();
        EXPECT_TRUE(QTest::qWaitFor([&form] { return form.ProgressBar1->value() == 40; }));
        FlushEvents();
        EXPECT_EQ(recorder.Painted, std::vector<int>{40});
    }
    FlushEvents(); // a relay gone takes its pending calls with it
}

} // namespace
