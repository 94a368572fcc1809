#pragma once
// The progress window shown while a slice or splice runs, and the stop handshake the slicer
// and splicer dialogs share.

#include "EngineTypes.h"
#include "RunMessages.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class TProcessStateForm;
}

// Modeless; it never closes on request. Its "Отмена" button and the title bar's close button
// only set FCancelRequested, which the running dialog's progress handler passes on to the
// engine; the window stays until its owner releases it.
class TProcessStateForm : public QWidget {
    Q_OBJECT
public:
    explicit TProcessStateForm(QWidget* Owner);
    ~TProcessStateForm() override;

    // Hides the window and destroys it once pending events are handled.
    void Release();

    bool FCancelRequested = false;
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
};

extern TProcessStateForm* ProcessStateForm;

// Runs Run under the stop handshake: creates the progress window owned by Dialog (unless one
// exists), disables Dialog, shows the window with the label of Kind and reports Run's result.
// Afterwards, on every path, releases the progress window, enables Dialog, brings it to the
// front and closes it, unless KeepOpen (when given) then returns true.
void RunWithProgressWindow(QDialog* Dialog, TRunKind Kind, const std::function<TRunResult()>& Run,
                           const std::function<bool()>& KeepOpen = {});

// The progress handler's part of the handshake: moves the bar to Percent and returns true
// when the user asked to stop, or a stop signal (SIGTERM, SIGHUP) arrived.
bool ReportProgress(int Percent);

// Runs Handler; when it raises, shows the interruption of a run of Kind in an error box and
// raises again, so the application's default error report follows with the error's own text.
void ReportInterruption(TRunKind Kind, const std::function<void()>& Handler);
