#include "ProcessStateFrm.h"

#include "Application.h"
#include "DesktopServices.h"
#include "Forms.h"
#include "MessageBox.h"
#include "ProgressBar.h"
#include "ProjectFile.h"
#include "Text.h"
#include "Worker.h"
#include "ui_ProcessStateFrm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QObject>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <utility>

TProcessStateForm* ProcessStateForm = nullptr;

namespace {

// A few dozen repaints a second: the bar moves smoothly and the window thread stays idle.
constexpr std::chrono::milliseconds RepaintInterval{33};

TRunProgressProbe& Probe() {
    static TRunProgressProbe probe;
    return probe;
}

TRunClock& Clock() {
    static TRunClock clock;
    return clock;
}

TTransferRate::TClock::time_point Now() {
    return Clock() ? Clock()() : TTransferRate::TClock::now();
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

// A byte count in three figures or so, as the progress window has room for: "987 Б",
// "35,4 МБ", "1,21 ГБ".
QString ShortSize(double Bytes) {
    static const std::array<const char*, 5> units{"Б", "КБ", "МБ", "ГБ", "ТБ"};
    std::size_t unit = 0;
    while (Bytes >= 1000 && unit + 1 < units.size()) {
        Bytes /= 1024;
        ++unit;
    }
    const int decimals = unit == 0 || Bytes >= 100 ? 0 : Bytes >= 10 ? 1 : 2;
    return QLocale().toString(Bytes, 'f', decimals) + QChar(' ') + QString::fromUtf8(units[unit]);
}

// "0:52", "1:02:03".
QString Duration(std::chrono::seconds Time) {
    const long long total = Time.count();
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    return QString::fromLatin1(text);
}

} // namespace

TProcessStateForm::TProcessStateForm(QWidget* Owner)
    : QWidget(Owner)
    , FUi(std::make_unique<Ui::TProcessStateForm>()) {
    FUi->setupUi(this);
    UseDesignedFontSizes(this);
    UseDesignedColours(this);
    Label1 = FUi->Label1;
    ProgressBar1 = FUi->ProgressBar1;
    LblFileName = FUi->LblFileName;
    LblProgress = FUi->LblProgress;
    SetDialogBorder(this);
    CenterOn(this, Owner);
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

void TProcessStateForm::StartRun(const std::string& Label) {
    Label1->setText(ToQt(Label));
    LblFileName->clear();
    LblProgress->clear();
    FStarted = Now();
    FRate.reset();
}

void TProcessStateForm::ShowProgress(const TRunProgressReport& Report) {
    ShowProgress(Report.Percent);
    if (!FRate)
        FRate.emplace(Report.Total, FStarted);
    FRate->Add(Report.Done, Now());

    const QString prefix = QStringLiteral("Файл: ");
    const QFontMetrics metrics(LblFileName->font());
    LblFileName->setText(
        prefix + metrics.elidedText(ToQt(ExtractFileName(Report.FileName)), Qt::ElideMiddle,
                                    LblFileName->width() - metrics.horizontalAdvance(prefix)));

    QString text = QString::number(std::clamp(Report.Percent, 0, 100)) + QStringLiteral(" % · ") +
                   ShortSize(double(Report.Done)) + QStringLiteral(" из ") +
                   ShortSize(double(Report.Total));
    if (const auto rate = FRate->BytesPerSecond()) {
        text += QChar('\n') + ShortSize(*rate) + QStringLiteral("/с");
        if (const auto left = FRate->TimeLeft())
            text += QStringLiteral(" · осталось ") + Duration(*left);
    }
    LblProgress->setText(text);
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

void TProgressRelay::Report(const TRunProgressReport& Report) {
    if (Probe())
        Probe()(Report.Percent);
    {
        const std::lock_guard lock(FLatestLock);
        if (FLatest == Report)
            return;
        FLatest.Percent = Report.Percent;
        FLatest.Done = Report.Done;
        FLatest.Total = Report.Total;
        if (FLatest.FileName != Report.FileName)
            FLatest.FileName = Report.FileName;
        FChanged.store(true);
    }
    if (!FPending.exchange(true))
        QMetaObject::invokeMethod(
            this, [this] { Show(); }, Qt::QueuedConnection);
}

void TProgressRelay::ShowLatest() {
    TRunProgressReport latest;
    {
        const std::lock_guard lock(FLatestLock);
        latest = FLatest;
        FChanged.store(false);
    }
    FForm->ShowProgress(latest);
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
    if (FChanged.load() && !FPending.exchange(true))
        Show();
}

namespace {

// How a run under the progress window ended: the message that says so, and for a success
// where its result went.
struct TRunEnd {
    TUserMessage Message;
    std::optional<TRunDone> Done;
    bool StoppedByUser = false;
};

// How a run of some kind ended: Ended gives it from the run's result, Failed from the error
// the run raised.
struct TRunEnding {
    std::function<TRunEnd(TRunResult)> Ended;
    std::function<TUserMessage(const std::exception&)> Failed;
};

// Runs Run on a worker under the progress window labelled Label and returns how it ended; the
// progress window released and Dialog enabled on every path. Unattended is set when the run
// took NotifyAfter or longer and none of the program's windows was active at its end.
TRunEnd RunUnderProgressWindow(QDialog* Dialog, const std::string& Label, const TWorkerRun& Run,
                               const TRunEnding& Ending, bool& Unattended) {
    const auto release = qScopeGuard([Dialog] {
        if (ProcessStateForm)
            ProcessStateForm->Release();
        Dialog->setEnabled(true);
        Dialog->raise();
        Dialog->activateWindow();
    });
    Dialog->setEnabled(false);
    // A window owned by a disabled widget is disabled with it; the progress window must
    // stay usable, it is the only way to stop the run.
    ProcessStateForm->setEnabled(true);
    ProcessStateForm->StartRun(Label);
    CenterOn(ProcessStateForm, Dialog);
    ProcessStateForm->show();
    CenterOn(ProcessStateForm, Dialog); // again, now that its frame is known
    const auto started = Now();
    TProgressRelay relay(ProcessStateForm);
    TRunEnd end;
    try {
        const TRunResult result = RunOnWorker<TRunResult>(
            [&Run, &relay](std::stop_token Stop) {
                return Run([&relay](const TRunProgressReport& Report) { relay.Report(Report); },
                           std::move(Stop));
            },
            ProcessStateForm->StopSource());
        end = Ending.Ended(result);
        end.StoppedByUser = result == TRunResult::Cancelled;
    } catch (const std::exception& error) {
        end.Message = Ending.Failed(error);
    }
    relay.ShowLatest();
    Unattended = Now() - started >= NotifyAfter && !QApplication::activeWindow();
    return end;
}

// Tells the end of a run on the desktop: its message's first line as the title, the rest
// beneath.
void NotifyRunEnd(const TUserMessage& Message) {
    const std::string& text = Message.Text;
    const std::size_t lineEnd = text.find('\n');
    NotifyDesktop(text.substr(0, lineEnd),
                  lineEnd == std::string::npos ? std::string() : text.substr(lineEnd + 1));
}

// Shows End's message in one box; after a success, offers to open its folder.
void ShowRunEnd(const TRunEnd& End) {
    if (!End.Done) {
        ShowUserMessage(End.Message);
        return;
    }
    if (MessageDlg(End.Message.Text, End.Message.Kind, "&Открыть папку") &&
        !OpenFolder(End.Done->Folder))
        ShowUserMessage({TMessageKind::Warning, "Не удалось открыть папку " + End.Done->Folder});
}

} // namespace

namespace {

// Runs Run under the progress window as RunWithProgressWindow does, its end told by Ending.
void RunReportingItsEnd(QDialog* Dialog, const std::string& Label, const TWorkerRun& Run,
                        const TRunEnding& Ending) {
    if (!ProcessStateForm)
        ProcessStateForm = new TProcessStateForm(Dialog); // owned by Dialog
    TCloseStopsRun closeStopsRun(ProcessStateForm->StopSource());
    Dialog->installEventFilter(&closeStopsRun);
    const auto unfilter = qScopeGuard([&] { Dialog->removeEventFilter(&closeStopsRun); });
    bool unattended = false;
    const TRunEnd end = RunUnderProgressWindow(Dialog, Label, Run, Ending, unattended);
    if (unattended && !end.StoppedByUser)
        NotifyRunEnd(end.Message);
    ShowRunEnd(end);
    if (end.Done || closeStopsRun.CloseAsked()) {
        Dialog->removeEventFilter(&closeStopsRun);
        Dialog->close();
    }
}

} // namespace

void RunWithProgressWindow(QDialog* Dialog, TRunKind Kind, const TWorkerRun& Run,
                           const std::function<TRunDone()>& Done) {
    RunReportingItsEnd(Dialog, RunLabel(Kind), Run,
                       {[Kind, &Done](TRunResult Result) {
                            TRunEnd end;
                            if (Result == TRunResult::Done) {
                                end.Done = Done();
                                end.Message = RunDoneMessage(Kind, *end.Done);
                            } else {
                                end.Message = RunResultMessage(Kind, Result);
                            }
                            return end;
                        },
                        [Kind](const std::exception& Error) {
                            return RunFailedMessage(Kind, Error);
                        }});
}

void RunCheckWithProgressWindow(QDialog* Dialog, const std::string& Label, const TWorkerRun& Run,
                                const std::function<TUserMessage(TRunResult)>& Outcome,
                                const std::function<TUserMessage(const std::exception&)>& Failed) {
    RunReportingItsEnd(Dialog, Label, Run,
                       {[&Outcome](TRunResult Result) {
                            return TRunEnd{Outcome(Result), {}};
                        },
                        Failed});
}

TRunClock SetRunClock(TRunClock Clock_) {
    return std::exchange(Clock(), std::move(Clock_));
}

void StopRunningRun() {
    if (!ProcessStateForm)
        return;
    ProcessStateForm->StopSource().request_stop();
    if (QWidget* dialog = ProcessStateForm->parentWidget())
        dialog->close(); // a close the running dialog holds until its run has ended
}

TRunProgressProbe SetRunProgressProbe(TRunProgressProbe Probe_) {
    return std::exchange(Probe(), std::move(Probe_));
}

void ReportInterruption(TRunKind Kind, const std::function<void()>& Handler) {
    try {
        Handler();
    } catch (const std::exception& error) {
        ShowUserMessage(RunFailedMessage(Kind, error));
    }
}
