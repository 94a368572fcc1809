#include "ProcessStateFrm.h"

#include "Application.h"
#include "Forms.h"
#include "MainFrm.h"
#include "MessageBox.h"
#include "ProgressBar.h"
#include "StopSignals.h"
#include "ui_ProcessStateFrm.h"

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPushButton>
#include <QScopeGuard>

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
    hide();
    deleteLater();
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
    FCancelRequested = true;
    return false;
}

void TProcessStateForm::FormDestroy() {
    if (ProcessStateForm == this)
        ProcessStateForm = nullptr;
}

void RunWithProgressWindow(QDialog* Dialog, TRunKind Kind, const std::function<TRunResult()>& Run,
                           const std::function<bool()>& KeepOpen) {
    if (!ProcessStateForm)
        ProcessStateForm = new TProcessStateForm(Dialog); // owned by Dialog
    TRefuseClose refuseClose;
    Dialog->installEventFilter(&refuseClose);
    const auto finish = qScopeGuard([Dialog, &refuseClose, &KeepOpen] {
        Dialog->removeEventFilter(&refuseClose);
        if (ProcessStateForm)
            ProcessStateForm->Release();
        Dialog->setEnabled(true);
        Dialog->raise();
        Dialog->activateWindow();
        if (!KeepOpen || !KeepOpen())
            Dialog->close();
    });
    Dialog->setEnabled(false);
    // A window owned by a disabled widget is disabled with it; the progress window must
    // stay usable, it is the only way to stop the run.
    ProcessStateForm->setEnabled(true);
    ProcessStateForm->Label1->setText(QString::fromStdString(RunLabel(Kind)));
    ProcessStateForm->show();
    const TRunResult result = Run();
    // The result box is shown over the progress window, which the window manager then keeps
    // above the dialog that owns both.
    const TMessageBoxOwner boxOwner(ProcessStateForm);
    if (ProcessStateForm)
        ProcessStateForm->raise();
    ShowUserMessage(RunResultMessage(Kind, result));
}

bool ReportProgress(int Percent) {
    if (!ProcessStateForm)
        return StopSignalArrived();
    SetProgressValue(ProcessStateForm->ProgressBar1, Percent);
    return ProcessStateForm->FCancelRequested || StopSignalArrived();
}

void ReportInterruption(TRunKind Kind, const std::function<void()>& Handler) {
    try {
        Handler();
    } catch (...) {
        ShowUserMessage(RunInterruptedMessage(Kind));
        throw;
    }
}
