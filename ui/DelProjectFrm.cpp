#include "DelProjectFrm.h"

#include "Application.h"
#include "DeleteProject.h"
#include "Forms.h"
#include "MainFrm.h"
#include "MessageBox.h"
#include "ProjectFile.h"
#include "Text.h"
#include "ui_DelProjectFrm.h"

#include <QPushButton>

TDelProjectForm* DelProjectForm = nullptr;

TDelProjectForm::TDelProjectForm(QWidget* Owner)
    : QDialog(Owner)
    , FUi(std::make_unique<Ui::TDelProjectForm>()) {
    FUi->setupUi(this);
    UseDesignedFontSizes(this);
    SetDialogBorder(this);
    CenterOn(this, MainForm);

    OpenDlgPFName.Filter = "FileSlicer файл проекта (*.spr)|*.spr";
    OpenDlgPFName.Options = TOpenDialog::HideReadOnly | TOpenDialog::PathMustExist |
                            TOpenDialog::FileMustExist | TOpenDialog::EnableSizing;

    connect(FUi->BtnBrowsePFName, &QPushButton::clicked, this,
            ReportingErrors(this, &TDelProjectForm::BtnBrowsePFNameClick));
    connect(FUi->BtnDeletePrj, &QPushButton::clicked, this,
            ReportingErrors(this, &TDelProjectForm::BtnDeletePrjClick));
    connect(FUi->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TDelProjectForm::~TDelProjectForm() {
    if (DelProjectForm == this)
        DelProjectForm = nullptr;
}

void TDelProjectForm::BtnBrowsePFNameClick() {
    if (!OpenDlgPFName.Execute(this))
        return;
    const std::string chosen = OpenDlgPFName.FileName;
    if (!IsProjectFileName(chosen)) {
        MessageDlg("Файл " + chosen + " не является главным файлом проекта", TMessageKind::Error);
        return;
    }
    FProjectFileName = chosen;
    FUi->LEdtProjectFName->setText(ToQt(FProjectFileName));
    FUi->BtnDeletePrj->setEnabled(true);
}

void TDelProjectForm::BtnDeletePrjClick() {
    const std::string project = FProjectFileName;
    TDeleteResult result{};
    try {
        result = DeleteProject(project);
    } catch (...) {
        close();
        MessageDlg("Невозможно удалить проект " + project, TMessageKind::Error);
        throw;
    }
    switch (result) {
    case TDeleteResult::Deleted:
        MessageDlg("Проект " + project + " успешно удалён", TMessageKind::Information);
        break;
    case TDeleteResult::ReadOnly:
        MessageDlg("Невозможно удалить проект " + project +
                       " имеющий файлы с атрибутом Только чтение",
                   TMessageKind::Warning);
        break;
    case TDeleteResult::Failed:
        MessageDlg("Невозможно удалить проект " + project, TMessageKind::Error);
        break;
    case TDeleteResult::NotFound:
        break;
    }
    close();
}
