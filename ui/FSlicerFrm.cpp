#include "FSlicerFrm.h"

#include "Application.h"
#include "FSUtils.h"
#include "FileDrops.h"
#include "FileService.h"
#include "Forms.h"
#include "ProcessStateFrm.h"
#include "ProjectConstants.h"
#include "SliceRun.h"
#include "SlicerHelpFrm.h"
#include "Text.h"
#include "ui_FSlicerFrm.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>

TFSlicerForm* FSlicerForm = nullptr;

namespace {

constexpr int DialogOptions = TOpenDialog::HideReadOnly | TOpenDialog::EnableSizing;

} // namespace

TFSlicerForm::TFSlicerForm(QWidget* Owner)
    : QDialog(Owner)
    , FUi(std::make_unique<Ui::TFSlicerForm>()) {
    FUi->setupUi(this);
    FUi->TrackBarFParts->setRange(MinPartsCount, MaxPartsCount);
    UseDesignedFontSizes(this);
    UseDesignedColours(this);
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
    AcceptFileDrops(this, {}, [this](const std::string& FileName) { ChooseSource(FileName); });
    FormCreate();
}

TFSlicerForm::~TFSlicerForm() {
    FormDestroy();
}

void TFSlicerForm::FormCreate() {
    FSlicer = std::make_unique<TFileSlicer>();
}

void TFSlicerForm::FormDestroy() {
    FSlicer.reset();
    if (FSlicerForm == this)
        FSlicerForm = nullptr;
}

void TFSlicerForm::BtnBrowseFileClick() {
    if (!OpenDlgFile.Execute(this))
        return;
    ChooseSource(OpenDlgFile.FileName);
}

void TFSlicerForm::ChooseSource(const std::string& FileName) {
    if (ChooseSliceSource(*FSlicer, FileName)) // a dropped directory or FIFO says why not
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

void TFSlicerForm::BtnSliceFileClick() {
    ReportInterruption(TRunKind::Slice, [this] {
        if (PrepareSliceRun(*FSlicer) != TRunStart::Go)
            return;
        RunWithProgressWindow(
            this, TRunKind::Slice, [this](const TRunProgress& OnProgress, std::stop_token Stop) {
                FSlicer->SetOnProgress(
                    [&OnProgress](TFileSlicer& Sender) { OnProgress(Sender.Progress()); });
                const auto forget = qScopeGuard([this] { FSlicer->SetOnProgress({}); });
                return FSlicer->SliceFile(std::move(Stop));
            });
    });
}
