#include "FSlicerFrm.h"

#include "Application.h"
#include "DeleteProject.h"
#include "FSUtils.h"
#include "FileService.h"
#include "Forms.h"
#include "MessageBox.h"
#include "ProcessStateFrm.h"
#include "SlicerHelpFrm.h"
#include "Text.h"
#include "ui_FSlicerFrm.h"

#include <QPushButton>
#include <QSlider>

TFSlicerForm* FSlicerForm = nullptr;

namespace {

const TRunTexts SliceTexts{
    QStringLiteral("Разделение файла"),
    "Разделение файла прервано",
    "Разделение файла прервано пользователем",
    "Разделение файла успешно завершено",
};

constexpr int DialogOptions = TOpenDialog::HideReadOnly | TOpenDialog::EnableSizing;

} // namespace

TFSlicerForm::TFSlicerForm(QWidget* Owner)
    : QDialog(Owner)
    , FUi(std::make_unique<Ui::TFSlicerForm>()) {
    FUi->setupUi(this);
    UseDesignedFontSizes(this);
    SetDialogBorder(this);
    CenterOnScreen(this);

    OpenDlgFile.Filter = "Все файлы (*.*)|*.*";
    OpenDlgFile.Options = DialogOptions | TOpenDialog::PathMustExist | TOpenDialog::FileMustExist;
    OpenDlgPFName.Title = "Файл проекта";
    OpenDlgPFName.DefaultExt = "spr";
    OpenDlgPFName.Filter = "FileSlicer файл проекта (*.spr)|*.spr";
    OpenDlgPFName.Options = DialogOptions | TOpenDialog::PathMustExist;

    connect(FUi->BtnBrowseFile, &QPushButton::clicked, this,
            ReportingErrors(this, &TFSlicerForm::BtnBrowseFileClick));
    connect(FUi->TrackBarFParts, &QSlider::valueChanged, this,
            ReportingErrors(this, &TFSlicerForm::TrackBarFPartsChange));
    connect(FUi->BtnBrowsePFName, &QPushButton::clicked, this,
            ReportingErrors(this, &TFSlicerForm::BtnBrowsePFNameClick));
    connect(FUi->BtnHelp, &QPushButton::clicked, this,
            ReportingErrors(this, &TFSlicerForm::BtnHelpClick));
    connect(FUi->BtnSliceFile, &QPushButton::clicked, this,
            ReportingErrors(this, &TFSlicerForm::BtnSliceFileClick));
    connect(FUi->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

TFSlicerForm::~TFSlicerForm() {
    FormDestroy();
}

void TFSlicerForm::FormCreate() {
    FSlicer = std::make_unique<TFileSlicer>();
    FSlicer->SetOnProgress([this](TFileSlicer&) { SlicerProgress(); });
}

void TFSlicerForm::FormDestroy() {
    FSlicer.reset();
    if (FSlicerForm == this)
        FSlicerForm = nullptr;
}

void TFSlicerForm::BtnBrowseFileClick() {
    if (!OpenDlgFile.Execute(this))
        return;
    FSlicer->SetFileName(OpenDlgFile.FileName);
    if (!FSlicer->FileName().empty())
        ShowSource();
}

void TFSlicerForm::ShowSource() {
    FUi->LEdtFileName->setText(ToQt(FSlicer->FileName()));
    FUi->LEdtFileSize->setText(ToQt(FileSizeToStr(FSlicer->FileSize())));
    ShowPartsCount();
    FUi->TrackBarFParts->setValue(FSlicer->PartsCount());
    FUi->LEdtProjectFName->setText(ToQt(FSlicer->ProjectFileName()));
    FUi->GrBoxOptions->setEnabled(true);
    FUi->GrBoxProjectFile->setEnabled(true);
    FUi->BtnBrowsePFName->setEnabled(true);
    FUi->BtnSliceFile->setEnabled(true);
}

void TFSlicerForm::ShowPartsCount() {
    FUi->LEdtPartsCount->setText(QString::number(FSlicer->PartsCount()));
    FUi->LEdtPartSize->setText(ToQt(FileSizeToStr(FSlicer->PartSize())));
}

void TFSlicerForm::TrackBarFPartsChange() {
    FSlicer->SetPartsCount(FUi->TrackBarFParts->value());
    ShowPartsCount();
}

void TFSlicerForm::BtnBrowsePFNameClick() {
    OpenDlgPFName.FileName = FSlicer->ProjectFileName();
    if (!OpenDlgPFName.Execute(this))
        return;
    FSlicer->SetProjectFileName(OpenDlgPFName.FileName);
    FUi->LEdtProjectFName->setText(ToQt(FSlicer->ProjectFileName()));
}

void TFSlicerForm::BtnHelpClick() {
    ShowModalForm(SlicerHelpForm, this);
}

void TFSlicerForm::SlicerProgress() {
    if (ReportProgress(FSlicer->Progress()))
        FSlicer->Cancel();
}

void TFSlicerForm::BtnSliceFileClick() {
    ReportInterruption(SliceTexts.Interrupted, [this] {
        // A project that would overwrite or delete its own source is refused first.
        if (!PassesEngineCheck([this] { FSlicer->CheckOutputIsNotSource(); }))
            return;
        const std::string project = FSlicer->ProjectFileName();
        if (FileExists(project) && !ReplaceProject(project))
            return;
        RunWithProgressWindow(this, SliceTexts, [this] { return FSlicer->SliceFile(); });
    });
}

bool TFSlicerForm::ReplaceProject(const std::string& ProjectFileName) {
    if (!MessageDlg("Проект " + ProjectFileName + " уже существует. Заменить его?",
                    TMessageKind::Confirmation))
        return false;
    switch (DeleteProject(ProjectFileName)) {
    case TDeleteResult::Failed:
        MessageDlg("Невозможно перезаписать проект " + ProjectFileName, TMessageKind::Error);
        return false;
    case TDeleteResult::ReadOnly:
        MessageDlg("Невозможно перезаписать проект " + ProjectFileName +
                       " имеющий файлы с атрибутом Только чтение",
                   TMessageKind::Warning);
        return false;
    case TDeleteResult::NotFound:
    case TDeleteResult::Deleted:
        break;
    }
    return true;
}
