#include "MainFrm.h"

#include "AboutFrm.h"
#include "Application.h"
#include "DelProjectFrm.h"
#include "FSlicerFrm.h"
#include "FSplicerFrm.h"
#include "Forms.h"
#include "ui_MainFrm.h"

#include <QPushButton>

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(QWidget* Owner)
    : QWidget(Owner)
    , FUi(std::make_unique<Ui::TMainForm>()) {
    FUi->setupUi(this);
    UseDesignedFontSizes(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(size());
    move(245, 113);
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
}

TMainForm::~TMainForm() {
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

void TMainForm::BtnCloseClick() {
    close();
}
