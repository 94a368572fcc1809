#pragma once
// The progress window shown while a slice or splice runs, and how the slicer and splicer
// dialogs run their engine under it: on a worker thread, the window thread left free to
// paint and to take a Cancel.

#include "EngineTypes.h"
#include "RunMessages.h"
#include "TransferRate.h"

#include <QDialog>
#include <QLabel>
#include <QObject>
#include <QProgressBar>
#include <QString>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

namespace Ui {
class TProcessStateForm;
}

// How far a run has come, as it reports on its worker.
struct TRunProgressReport {
    int Percent = 0;
    std::int64_t Done = 0;  // bytes written so far
    std::int64_t Total = 0; // bytes the run writes in all
    std::string FileName;   // the file being written, with its folder
    bool operator==(const TRunProgressReport&) const = default;
};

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
    // Starts showing a run labelled Label (RunLabel), its speed measured from now on.
    void StartRun(const std::string& Label);
    // Shows Report: the bar, and beneath it the name of the file being written, the
    // percentage, the bytes done of the total, and the speed and time left once they can be
    // told (TTransferRate).
    void ShowProgress(const TRunProgressReport& Report);

    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* LblFileName = nullptr;
    QLabel* LblProgress = nullptr;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override; // Escape stops like "Отмена"

private:
    void BtnCancelClick();
    bool FormCloseQuery();
    void FormDestroy();

    std::unique_ptr<Ui::TProcessStateForm> FUi;
    std::stop_source FStop;
    TTransferRate::TClock::time_point FStarted;
    std::optional<TTransferRate> FRate;
};

extern TProcessStateForm* ProcessStateForm;

// A run's progress report, made on the run's thread.
using TRunProgress = std::function<void(const TRunProgressReport& Report)>;
// A run on the worker: reports through OnProgress, stops when Stop is requested.
using TWorkerRun = std::function<TRunResult(const TRunProgress& OnProgress, std::stop_token Stop)>;

// Carries a run's progress from its worker to the progress window as queued calls, coalesced:
// at most one repaint per RepaintInterval, and the latest percentage is always the one shown.
class TProgressRelay : public QObject {
public:
    explicit TProgressRelay(TProcessStateForm* Form);
    // On the worker: Report is shown soon, unless a later report overtakes it.
    void Report(const TRunProgressReport& Report);
    // On the window thread: shows the latest report now.
    void ShowLatest();

private:
    void Show();
    void RepaintSlotOver();

    TProcessStateForm* FForm;
    std::mutex FLatestLock;
    TRunProgressReport FLatest;        // guarded by FLatestLock
    std::atomic<bool> FChanged{false}; // FLatest differs from what was shown
    std::atomic<bool> FPending{false}; // a Show is queued, or the repaint slot is taken
};

// Runs Run on a worker under the progress window: creates the progress window owned by Dialog
// (unless one exists), centres it on Dialog, disables Dialog, shows the window with the label
// of Kind, runs Run on a worker thread (its progress shown in the window, Cancel, Escape and a
// close of the progress window or of Dialog passed on as its stop) while this thread goes on
// handling events. Once the worker has ended, on every path, releases the progress window
// (hidden at once), enables Dialog and brings it to the front; then reports the outcome in one
// box: the success with Done()'s details and an "Открыть папку" button that opens its folder
// (OpenFolder), the stop, or the error Run raised with its reason and advice
// (RunFailedMessage). When the run took NotifyAfter or longer and none of the program's
// windows is active, a desktop notification tells the outcome first (a stop by the user
// excepted). Dialog is closed after a success, or when it was asked to close during the run;
// otherwise it stays open with its choices.
void RunWithProgressWindow(QDialog* Dialog, TRunKind Kind, const TWorkerRun& Run,
                           const std::function<TRunDone()>& Done);
// RunWithProgressWindow for a run that only reads (a check) and leaves Dialog open: the progress
// window says Label; the one box at the end is Outcome's for the run's result (Outcome runs on
// this thread and may update Dialog first), or Failed's for the error Run raised. Dialog closes
// only when it was asked to close during the run.
void RunCheckWithProgressWindow(QDialog* Dialog, const std::string& Label, const TWorkerRun& Run,
                                const std::function<TUserMessage(TRunResult)>& Outcome,
                                const std::function<TUserMessage(const std::exception&)>& Failed);

// The shortest run whose end is told by a desktop notification.
constexpr std::chrono::seconds NotifyAfter{5};

// The clock runs are timed with (for their speed, and whether to notify); for tests. An empty
// one puts the steady clock back. Returns the previous one.
using TRunClock = std::function<TTransferRate::TClock::time_point()>;
TRunClock SetRunClock(TRunClock Clock);

// Asks the run under the progress window, if one runs, to stop, and the dialog that runs it to
// close once it has ended, as closing that dialog does.
void StopRunningRun();

// For tests: Probe is called on the worker at every progress report, before it is passed
// on; it may hold the worker while the window thread acts. Returns the previous probe.
using TRunProgressProbe = std::function<void(int Percent)>;
TRunProgressProbe SetRunProgressProbe(TRunProgressProbe Probe);

// Runs Handler; when it raises, shows the interruption of a run of Kind with the error's reason
// and advice in one error box (RunFailedMessage).
void ReportInterruption(TRunKind Kind, const std::function<void()>& Handler);
