#pragma once
// The progress window shown while a slice or splice runs, and how the slicer and splicer
// dialogs run their engine under it: on a worker thread, the window thread left free to
// paint and to take a Cancel.

#include "EngineTypes.h"
#include "RunMessages.h"

#include <QDialog>
#include <QLabel>
#include <QObject>
#include <QProgressBar>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

namespace Ui {
class TProcessStateForm;
}

// Modeless; it never closes on request. Its "Отмена" button, Escape and the title bar's close
// button only request the stop of the run it shows; the window stays until its owner
// releases it.
class TProcessStateForm : public QWidget {
    Q_OBJECT
public:
    explicit TProcessStateForm(QWidget* Owner);
    ~TProcessStateForm() override;

    // Hides the window and destroys it once pending events are handled; from now on it is no
    // longer ProcessStateForm.
    void Release();

    // The stop that Cancel requests: the run the window shows is handed its token.
    std::stop_source StopSource() const { return FStop; }
    bool StopRequested() const { return FStop.stop_requested(); }
    // Moves the bar to Percent (clamped), repainting at the next processing of events.
    void ShowProgress(int Percent);

    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override; // Escape stops like "Отмена"

private:
    void BtnCancelClick();
    bool FormCloseQuery();
    void FormDestroy();

    std::unique_ptr<Ui::TProcessStateForm> FUi;
    std::stop_source FStop;
};

extern TProcessStateForm* ProcessStateForm;

// A run's progress report, made on the run's thread: the percentage done.
using TRunProgress = std::function<void(int Percent)>;
// A run on the worker: reports through OnProgress, stops when Stop is requested.
using TWorkerRun = std::function<TRunResult(const TRunProgress& OnProgress, std::stop_token Stop)>;

// Carries a run's progress from its worker to the progress window as queued calls, coalesced:
// at most one repaint per RepaintInterval, and the latest percentage is always the one shown.
class TProgressRelay : public QObject {
public:
    explicit TProgressRelay(TProcessStateForm* Form);
    // On the worker: Percent is shown soon, unless a later report overtakes it.
    void Report(int Percent);
    // On the window thread: shows the latest report now.
    void ShowLatest();

private:
    void Show();
    void RepaintSlotOver();

    TProcessStateForm* FForm;
    std::atomic<int> FLatest{0};
    std::atomic<bool> FPending{false}; // a Show is queued, or the repaint slot is taken
    int FShown = -1;
};

// Runs Run on a worker under the progress window: creates the progress window owned by Dialog
// (unless one exists), disables Dialog, shows the window with the label of Kind, runs Run on
// a worker thread (its progress shown on the bar, Cancel, Escape and a close of the progress
// window or of Dialog passed on as its stop) while this thread goes on handling events, and
// reports Run's result once the worker has ended. An error raised by Run is raised again
// here. Afterwards, on every path, releases the progress window, enables Dialog, brings it to
// the front and closes it, unless KeepOpen (when given) then returns true and Dialog was not
// asked to close during the run. On Done, the line DoneDetail gives (when given and not empty)
// is added beneath the result's text.
void RunWithProgressWindow(QDialog* Dialog, TRunKind Kind, const TWorkerRun& Run,
                           const std::function<bool()>& KeepOpen = {},
                           const std::function<std::string()>& DoneDetail = {});
// RunWithProgressWindow for work of another kind: the progress window says Label, and once the
// worker has ended (without raising) the box Outcome gives for its result is shown; Outcome runs
// on this thread and may update Dialog first.
void RunUnderProgressWindow(QDialog* Dialog, const std::string& Label, const TWorkerRun& Run,
                            const std::function<TUserMessage(TRunResult)>& Outcome,
                            const std::function<bool()>& KeepOpen);

// Asks the run under the progress window, if one runs, to stop, as its Cancel does.
void StopRunningRun();

// For tests: Probe is called on the worker at every progress report, before it is passed
// on; it may hold the worker while the window thread acts. Returns the previous probe.
using TRunProgressProbe = std::function<void(int Percent)>;
TRunProgressProbe SetRunProgressProbe(TRunProgressProbe Probe);

// Runs Handler; when it raises, shows the interruption of a run of Kind in an error box and
// raises again, so the application's default error report follows with the error's own text.
void ReportInterruption(TRunKind Kind, const std::function<void()>& Handler);
