#pragma once
// The progress window shown while a slice or splice runs, and the stop handshake the slicer
// and splicer dialogs share.

#include "EngineTypes.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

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

// The texts of one kind of run.
struct TRunTexts {
    QString Label;           // shown in the progress window while the run goes on
    std::string Interrupted; // result NotDone, or an error: error box
    std::string Cancelled;   // result Cancelled: warning box
    std::string Done;        // result Done: information box
};

// Runs Run under the stop handshake: creates the progress window owned by Dialog (unless one
// exists), disables Dialog, shows the window with Texts.Label and reports Run's result.
// Afterwards, on every path, releases the progress window, enables Dialog, brings it to the
// front and closes it.
void RunWithProgressWindow(QDialog* Dialog, const TRunTexts& Texts,
                           const std::function<TRunResult()>& Run);

// The progress handler's part of the handshake: moves the bar to Percent and returns true
// when the user asked to stop.
bool ReportProgress(int Percent);

// Runs an engine's check made before anything is asked or written: true when it passes; a
// refusal (EEngineError) is shown in an error box and gives false.
bool PassesEngineCheck(const std::function<void()>& Check);

// Runs Handler; when it raises, shows Interrupted in an error box and raises again, so the
// application's default error report follows with the error's own text.
void ReportInterruption(const std::string& Interrupted, const std::function<void()>& Handler);
