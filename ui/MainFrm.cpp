/*
 * Turns the main window's buttons, and files dropped on it or passed to OpenFile, into modal
 * dialogs parented to this window. Closing takes one of two paths, chosen by whether
 * ProcessStateForm exists: at once when no run is on, otherwise after a stop request and the
 * progress window's destruction.
 */
#include "MainFrm.h"

#include "AboutFrm.h"
#include "Application.h"
#include "DelProjectFrm.h"
#include "FSlicerFrm.h"
#include "FSplicerFrm.h"
#include "FileDrops.h"
#include "Forms.h"
#include "MessageBox.h"
#include "Pictures.h"
#include "ProcessStateFrm.h"
#include "ProjectFile.h"
#include "SliceRun.h"
#include "ui_MainFrm.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QTimer>

// The constructor leaves this unset, so the code that creates the window must assign it.
TMainForm* MainForm = nullptr;

TMainForm::TMainForm(QWidget* Owner)
    : QWidget(Owner)
    , FUi(std::make_unique<Ui::TMainForm>()) {
    FUi->setupUi(this);
    UseDesignedFontSizes(this);
    UseDesignedColours(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Uses the size setupUi gave the window, so it must follow that call.
    setFixedSize(size());
    MoveToDesignedPosition(this, {245, 113});
    ShowSvgPicture(FUi->ImgTovrinFS, QStringLiteral(":/svg/tovrin-name.svg"));
    PressFocusedButtonOnEnter(this);
    connect(FUi->BtnShowSliceFrm, &QPushButton::clicked, this,
            ReportingErrors(this, &TMainForm::BtnShowSliceFrmClick));
    connect(FUi->BtnShowSpliceFrm, &QPushButton::clicked, this,
            ReportingErrors(this, &TMainForm::BtnShowSpliceFrmClick));
    connect(FUi->BtnShowDelPrjFrm, &QPushButton::clicked, this,
            ReportingErrors(this, &TMainForm::BtnShowDelPrjFrmClick));
    connect(FUi->BtnAbout, &QPushButton::clicked, this,
            ReportingErrors(this, &TMainForm::BtnAboutClick));
    connect(FUi->BtnClose, &QPushButton::clicked, this,
            ReportingErrors(this, &TMainForm::BtnCloseClick));
    AcceptFileDrops(this, {}, [this](const std::string& FileName) { OpenFile(FileName); });
}

TMainForm::~TMainForm() {
    // A window that MainForm does not point to leaves the pointer alone.
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::BtnShowSliceFrmClick() {
    ShowModalForm(FSlicerForm, this);
}

void TMainForm::BtnShowSpliceFrmClick() {
    ShowModalForm(FSplicerForm, this);
}

void TMainForm::BtnShowDelPrjFrmClick() {
    ShowModalForm(DelProjectForm, this);
}

void TMainForm::BtnAboutClick() {
    ShowModalForm(AboutForm, this);
}

void TMainForm::OpenFile(const std::string& FileName) {
    // Checked before the name's kind, so a refused ".spr" name opens no dialog either.
    if (const auto refusal = SourceRefusal(FileName)) {
        ShowUserMessage(*refusal);
        return;
    }
    if (IsProjectFileName(FileName))
        ShowModalForm(FSplicerForm, this,
                      [&FileName](TFSplicerForm& Form) { Form.ChooseProject(FileName); });
    else
        ShowModalForm(FSlicerForm, this,
                      [&FileName](TFSlicerForm& Form) { Form.ChooseSource(FileName); });
}

void TMainForm::BtnCloseClick() {
    close();
}

void TMainForm::closeEvent(QCloseEvent* Event) {
    if (!ProcessStateForm) {
        QWidget::closeEvent(Event);
        return;
    }
    Event->ignore();
    // Connected before the stop is requested, so the destruction cannot be missed. Release clears
    // ProcessStateForm before the deletion, so the repeated close takes the branch above; the zero
    // timer delays it until the destructor has returned.
    connect(ProcessStateForm, &QObject::destroyed, this,
            [this] { QTimer::singleShot(0, this, &QWidget::close); });
    StopRunningRun();
}
