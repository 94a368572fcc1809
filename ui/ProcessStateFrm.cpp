#include "ProcessStateFrm.h"

#include "Application.h"
#include "Errors.h"
#include "Forms.h"
#include "MainFrm.h"
#include "MessageBox.h"
#include "ui_ProcessStateFrm.h"

#include <QCloseEvent>
#include <QEvent>
#include <QObject>
#include <QPushButton>
#include <QScopeGuard>

#include <algorithm>

TProcessStateForm* ProcessStateForm = nullptr;

namespace {

// Refuses every close of the window it filters: a running dialog cannot be closed by its
// title bar while its engine works inside its click handler.
class TRefuseClose : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() != QEvent::Close)
            return false;
        Event->ignore();
        return true;
    }
};

} // namespace

TProcessStateForm::TProcessStateForm(QWidget* Owner)
    : QWidget(Owner)
    , FUi(std::make_unique<Ui::TProcessStateForm>()) {
    FUi->setupUi(this);
    UseDesignedFontSizes(this);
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
    hide();
    deleteLater();
}

void TProcessStateForm::closeEvent(QCloseEvent* Event) {
    if (FormCloseQuery())
        Event->accept();
    else
        Event->ignore();
}

void TProcessStateForm::BtnCancelClick() {
    close();
}

bool TProcessStateForm::FormCloseQuery() {
    FCancelRequested = true;
    return false;
}

void TProcessStateForm::FormDestroy() {
    if (ProcessStateForm == this)
        ProcessStateForm = nullptr;
}

void RunWithProgressWindow(QDialog* Dialog, const TRunTexts& Texts,
                           const std::function<TRunResult()>& Run) {
    if (!ProcessStateForm)
        ProcessStateForm = new TProcessStateForm(Dialog); // owned by Dialog
    TRefuseClose refuseClose;
    Dialog->installEventFilter(&refuseClose);
    const auto finish = qScopeGuard([Dialog, &refuseClose] {
        Dialog->removeEventFilter(&refuseClose);
        if (ProcessStateForm)
            ProcessStateForm->Release();
        Dialog->setEnabled(true);
        Dialog->raise();
        Dialog->activateWindow();
        Dialog->close();
    });
    Dialog->setEnabled(false);
    // A window owned by a disabled widget is disabled with it; the progress window must
    // stay usable, it is the only way to stop the run.
    ProcessStateForm->setEnabled(true);
    ProcessStateForm->Label1->setText(Texts.Label);
    ProcessStateForm->show();
    switch (Run()) {
    case TRunResult::NotDone:
        MessageDlg(Texts.Interrupted, TMessageKind::Error);
        break;
    case TRunResult::Cancelled:
        MessageDlg(Texts.Cancelled, TMessageKind::Warning);
        break;
    case TRunResult::Done:
        MessageDlg(Texts.Done, TMessageKind::Information);
        break;
    }
}

bool ReportProgress(int Percent) {
    if (!ProcessStateForm)
        return false;
    ProcessStateForm->ProgressBar1->setValue(std::clamp(Percent, 0, 100));
    return ProcessStateForm->FCancelRequested;
}

bool PassesEngineCheck(const std::function<void()>& Check) {
    try {
        Check();
        return true;
    } catch (const EEngineError& E) {
        MessageDlg(E.what(), TMessageKind::Error);
        return false;
    }
}

void ReportInterruption(const std::string& Interrupted, const std::function<void()>& Handler) {
    try {
        Handler();
    } catch (...) {
        MessageDlg(Interrupted, TMessageKind::Error);
        throw;
    }
}
