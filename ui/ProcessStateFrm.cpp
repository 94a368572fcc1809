#include "ProcessStateFrm.h"

#include "Application.h"
#include "Forms.h"
#include "MainFrm.h"
#include "MessageBox.h"
#include "ProgressBar.h"
#include "Worker.h"
#include "ui_ProcessStateFrm.h"

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <chrono>
#include <utility>

TProcessStateForm* ProcessStateForm = nullptr;

namespace {

// A few dozen repaints a second: the bar moves smoothly and the window thread stays idle.
constexpr std::chrono::milliseconds RepaintInterval{33};

TRunProgressProbe& Probe() {
    static TRunProgressProbe probe;
    return probe;
}

// Refuses every close of the dialog it filters while the dialog's run goes on: the close
// stops the run instead, and the dialog closes once the run has ended.
class TCloseStopsRun : public QObject {
public:
    explicit TCloseStopsRun(std::stop_source Stop)
        : FStop(std::move(Stop)) {}
    bool CloseAsked() const { return FCloseAsked; }

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() != QEvent::Close)
            return false;
        Event->ignore();
        FCloseAsked = true;
        FStop.request_stop();
        return true;
    }

private:
    std::stop_source FStop;
    bool FCloseAsked = false;
};

} // namespace

TProcessStateForm::TProcessStateForm(QWidget* Owner)
    : QWidget(Owner)
    , FUi(std::make_unique<Ui::TProcessStateForm>()) {
    FUi->setupUi(this);
    UseDesignedFontSizes(this);
    UseDesignedColours(this);
    Label1 = FUi->Label1;
    ProgressBar1 = FUi->ProgressBar1;
    SetDialogBorder(this);
    CenterOn(this, MainForm);
    PressFocusedButtonOnEnter(this);
    connect(FUi->BtnCancel, &QPushButton::clicked, this,
            ReportingErrors(this, &TProcessStateForm::BtnCancelClick));
}

TProcessStateForm::~TProcessStateForm() {
    FormDestroy();
}

void TProcessStateForm::Release() {
    FormDestroy();
    hide();
    deleteLater();
}

void TProcessStateForm::ShowProgress(int Percent) {
    SetProgressValue(ProgressBar1, Percent);
}

void TProcessStateForm::closeEvent(QCloseEvent* Event) {
    if (FormCloseQuery())
        Event->accept();
    else
        Event->ignore();
}

void TProcessStateForm::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier)
        BtnCancelClick();
    else
        QWidget::keyPressEvent(Event);
}

void TProcessStateForm::BtnCancelClick() {
    close();
}

bool TProcessStateForm::FormCloseQuery() {
    FStop.request_stop();
    return false;
}

void TProcessStateForm::FormDestroy() {
    if (ProcessStateForm == this)
        ProcessStateForm = nullptr;
}

TProgressRelay::TProgressRelay(TProcessStateForm* Form)
    : FForm(Form) {}

void TProgressRelay::Report(int Percent) {
    if (Probe())
        Probe()(Percent);
    if (FLatest.exchange(Percent) == Percent)
        return;
    if (!FPending.exchange(true))
        QMetaObject::invokeMethod(
            this, [this] { Show(); }, Qt::QueuedConnection);
}

void TProgressRelay::ShowLatest() {
    FShown = FLatest.load();
    FForm->ShowProgress(FShown);
}

// Shows the latest report and keeps the repaint slot taken for RepaintInterval: the reports
// made meanwhile queue nothing.
void TProgressRelay::Show() {
    ShowLatest();
    QTimer::singleShot(RepaintInterval, this, [this] { RepaintSlotOver(); });
}

void TProgressRelay::RepaintSlotOver() {
    FPending.store(false);
    // A report made while the slot was taken is shown now; one made after the store above
    // queues its own Show, and the exchange lets only one of the two through.
    if (FLatest.load() != FShown && !FPending.exchange(true))
        Show();
}

void RunUnderProgressWindow(QDialog* Dialog, const std::string& Label, const TWorkerRun& Run,
                            const std::function<TUserMessage(TRunResult)>& Outcome,
                            const std::function<bool()>& KeepOpen) {
    if (!ProcessStateForm)
        ProcessStateForm = new TProcessStateForm(Dialog); // owned by Dialog
    const std::stop_source stop = ProcessStateForm->StopSource();
    TCloseStopsRun closeStopsRun(stop);
    Dialog->installEventFilter(&closeStopsRun);
    const auto finish = qScopeGuard([Dialog, &closeStopsRun, &KeepOpen] {
        Dialog->removeEventFilter(&closeStopsRun);
        if (ProcessStateForm)
            ProcessStateForm->Release();
        Dialog->setEnabled(true);
        Dialog->raise();
        Dialog->activateWindow();
        if (closeStopsRun.CloseAsked() || !KeepOpen || !KeepOpen())
            Dialog->close();
    });
    Dialog->setEnabled(false);
    // A window owned by a disabled widget is disabled with it; the progress window must
    // stay usable, it is the only way to stop the run.
    ProcessStateForm->setEnabled(true);
    ProcessStateForm->Label1->setText(QString::fromStdString(Label));
    ProcessStateForm->show();
    TProgressRelay relay(ProcessStateForm);
    const TRunResult result = RunOnWorker<TRunResult>(
        [&Run, &relay](std::stop_token Stop) {
            return Run([&relay](int Percent) { relay.Report(Percent); }, std::move(Stop));
        },
        stop);
    relay.ShowLatest();
    // The result box is shown over the progress window, which the window manager then keeps
    // above the dialog that owns both.
    const TMessageBoxOwner boxOwner(ProcessStateForm);
    if (ProcessStateForm)
        ProcessStateForm->raise();
    ShowUserMessage(Outcome(result));
}

void RunWithProgressWindow(QDialog* Dialog, TRunKind Kind, const TWorkerRun& Run,
                           const std::function<bool()>& KeepOpen,
                           const std::function<std::string()>& DoneDetail) {
    RunUnderProgressWindow(
        Dialog, RunLabel(Kind), Run,
        [Kind, &DoneDetail](TRunResult Result) {
            const TUserMessage message = RunResultMessage(Kind, Result);
            return Result == TRunResult::Done && DoneDetail ? WithLine(message, DoneDetail())
                                                            : message;
        },
        KeepOpen);
}

void StopRunningRun() {
    if (ProcessStateForm)
        ProcessStateForm->StopSource().request_stop();
}

TRunProgressProbe SetRunProgressProbe(TRunProgressProbe Probe_) {
    return std::exchange(Probe(), std::move(Probe_));
}

void ReportInterruption(TRunKind Kind, const std::function<void()>& Handler) {
    try {
        Handler();
    } catch (...) {
        ShowUserMessage(RunInterruptedMessage(Kind));
        throw;
    }
}
