/*
 * Turns the user's choice of source, part count, recovery count and project file into settings of
 * one TFileSlicer, then runs it under a progress window. FSlicer holds the real state: handlers
 * write to it and then show what it reports back, so the fields follow its values and not the raw
 * input. The part count has one path, through the slider: a medium or a typed size is converted to
 * a count, the slider moves, and its change handler updates FSlicer. A source has to be chosen
 * first, because ShowSource is what enables the options and the slice button.
 */
#include "FSlicerFrm.h"

#include "Application.h"
#include "FSUtils.h"
#include "FileDrops.h"
#include "Forms.h"
#include "HelpFrm.h"
#include "KeyHandlers.h"
#include "ProcessStateFrm.h"
#include "ProjectConstants.h"
#include "ProjectFile.h"
#include "Remembered.h"
#include "RunMessages.h"
#include "SliceRun.h"
#include "Text.h"
#include "ui_FSlicerFrm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>

#include <memory>

TFSlicerForm* FSlicerForm = nullptr;

namespace {

constexpr int DialogOptions = TOpenDialog::EnableSizing;

// The media a part may have to fit on, with the most bytes a part may hold there. The e-mail
// limit is the decimal 25 MB the mail services state, the smaller of its two readings.
struct TMedium {
    const char* Name;
    // Inclusive: a part of exactly this many bytes still fits.
    std::int64_t Limit;
};
// The shifts give binary units and the plain numbers decimal ones: 4 << 30 less 1 is 4294967295
// bytes, and 700 << 20 is 734003200. The order matters, as a combo box index is used directly as
// an index into this array.
constexpr TMedium Media[] = {
    {"FAT32: 4 ГБ", (std::int64_t{4} << 30) - 1},
    {"DVD: 4,7 ГБ", 4'700'000'000},
    {"CD: 700 МБ", std::int64_t{700} << 20},
    {"Эл. почта: 25 МБ", 25'000'000},
};

} // namespace

TFSlicerForm::TFSlicerForm(QWidget* Owner)
    : QDialog(Owner)
    , FUi(std::make_unique<Ui::TFSlicerForm>()) {
    FUi->setupUi(this);
    // Set before any value is given to the slider, which clamps values to its range.
    FUi->TrackBarFParts->setRange(MinPartsCount, MaxPartsCount);
    for (const TMedium& medium : Media)
        FUi->CmbBoxPartSize->addItem(ToQt(medium.Name));
    // The first item added to an empty combo box becomes current; -1 undoes that, so no medium
    // looks chosen before the user picks one.
    FUi->CmbBoxPartSize->setCurrentIndex(-1);
    UseDesignedFontSizes(this);
    UseDesignedColours(this);
    SetDialogBorder(this);
    CenterOnScreen(this);

    OpenDlgFile.Filter = "Все файлы (*.*)|*.*";
    OpenDlgFile.FolderKey = "Slicer/Source";
    OpenDlgFile.Options = DialogOptions | TOpenDialog::PathMustExist | TOpenDialog::FileMustExist;
    OpenDlgPFName.Title = "Файл проекта";
    OpenDlgPFName.DefaultExt = "spr";
    OpenDlgPFName.Filter = "FileSlicer файл проекта (*.spr)|*.spr";
    OpenDlgPFName.FolderKey = "Slicer/Project";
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
    connect(FUi->SpinBoxRecovery, &QSpinBox::valueChanged, this,
            ReportingErrors(this, &TFSlicerForm::SpinBoxRecoveryChange));
    // activated is emitted for a user's pick even when the item is already current, and not for
    // changes made by code, so ShowPartsCount and the index resets do not come back here.
    connect(FUi->CmbBoxPartSize, &QComboBox::activated, this,
            ReportingErrors(this, &TFSlicerForm::CmbBoxPartSizeActivated));
    OnReturnKey(FUi->CmbBoxPartSize->lineEdit(), [this] { CmbBoxPartSizeReturnPressed(); });
    connect(FUi->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    AcceptFileDrops(this, {}, [this](const std::string& FileName) { ChooseSource(FileName); });
    FUi->SpinBoxRecovery->setValue(RememberedRecoveryCount());
    // setValue emits valueChanged only when the value differs from the one already there, so the
    // handler may not have run. This call gives FSlicer the count in either case, after the spin
    // box has limited it to its range.
    FSlicer->SetRecoveryCount(FUi->SpinBoxRecovery->value());
}

TFSlicerForm::~TFSlicerForm() {
    if (FSlicerForm == this)
        FSlicerForm = nullptr;
}

void TFSlicerForm::BtnBrowseFileClick() {
    if (!OpenDlgFile.Execute(this))
        return;
    ChooseSource(OpenDlgFile.FileName);
}

void TFSlicerForm::ChooseSource(const std::string& FileName) {
    // A refused source skips ShowSource, so the fields and the enabled state of the buttons stay
    // as they are.
    if (ChooseSliceSource(*FSlicer, FileName)) // a dropped directory or FIFO says why not
        ShowSource();
}

void TFSlicerForm::ShowSource() {
    FUi->LEdtFileName->setText(ToQt(FSlicer->FileName()));
    FUi->LEdtFileSize->setText(ToQt(FileSizeToStr(FSlicer->FileSize())));
    // Called directly because the setValue below emits nothing when the slider already stands at
    // this count, for example when two sources in a row get the same number of parts. The part
    // size would then still be that of the earlier file.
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
    // Replaces the text only, without selecting an item; the box shows the resulting part size,
    // not the limit that was asked for.
    FUi->CmbBoxPartSize->setEditText(ToQt(FileSizeToStr(FSlicer->PartSize())));
}

void TFSlicerForm::CmbBoxPartSizeActivated() {
    const int index = FUi->CmbBoxPartSize->currentIndex();
    // The bounds check covers -1, the index when no item is current, as well as an index past the
    // table.
    if (index >= 0 && index < static_cast<int>(std::size(Media)))
        FitPartsInto(Media[index].Limit, Media[index].Name);
}

void TFSlicerForm::CmbBoxPartSizeReturnPressed() {
    const std::string typed = FromQt(FUi->CmbBoxPartSize->currentText());
    if (const auto limit = ParseSizeText(typed))
        FitPartsInto(*limit, typed);
    else
        ShowPartsCount();
}

// Moves the slider to the smallest count whose parts hold at most Limit bytes; when that
// takes more parts than the slider offers, leaves the count and says what to do instead.
void TFSlicerForm::FitPartsInto(std::int64_t Limit, const std::string& What) {
    // For a 10000000000 byte file and the FAT32 limit of 4294967295, two parts would take
    // 5000000000 bytes each, too many, while three take about 3333333334, so the count is 3. It is
    // kept in 64 bits because a tiny limit on a huge file can exceed an int; the cast below is
    // reached only when the count is at most MaxPartsCount.
    const std::int64_t count = PartsCountToFit(FSlicer->FileSize(), Limit);
    if (count > MaxPartsCount)
        ShowUserMessage({TMessageKind::Warning, "Чтобы части поместились (" + What + "), нужно " +
                                                    std::to_string(count) +
                                                    " частей, а окно делит файл не больше чем на " +
                                                    std::to_string(MaxPartsCount) +
                                                    ".\nРазделите файл командой:\n"
                                                    "fileslicer-cli slice ФАЙЛ -s " +
                                                    std::to_string(Limit)});
    else
        FUi->TrackBarFParts->setValue(static_cast<int>(count));
    // Clearing the index also empties the edit text of an editable combo box, so it has to come
    // before ShowPartsCount, which writes the size back. That call is also needed when the slider
    // did not move, to replace the medium's name or the typed text.
    FUi->CmbBoxPartSize->setCurrentIndex(-1);
    ShowPartsCount();
}

void TFSlicerForm::TrackBarFPartsChange() {
    // Runs for moves by the user and for setValue from code alike, which makes it the one place in
    // this dialog that sets the part count.
    FSlicer->SetPartsCount(FUi->TrackBarFParts->value());
    ShowPartsCount();
}

// The count holds for every slice of this dialog and is the next dialog's first choice.
void TFSlicerForm::SpinBoxRecoveryChange() {
    FSlicer->SetRecoveryCount(FUi->SpinBoxRecovery->value());
    RememberRecoveryCount(FUi->SpinBoxRecovery->value());
}

void TFSlicerForm::BtnBrowsePFNameClick() {
    // Opens the dialog on the present name, so accepting it at once keeps that name.
    OpenDlgPFName.FileName = FSlicer->ProjectFileName();
    if (!OpenDlgPFName.Execute(this))
        return;
    FSlicer->SetProjectFileName(OpenDlgPFName.FileName);
    FUi->LEdtProjectFName->setText(ToQt(FSlicer->ProjectFileName()));
}

void TFSlicerForm::BtnHelpClick() {
    ShowModalForm(SlicerHelpForm, std::make_unique<THelpForm>(this, THelpTopic::Slicer));
}

void TFSlicerForm::BtnSliceFileClick() {
    ReportInterruption(TRunKind::Slice, [this] {
        // Any answer other than Go ends the attempt before a progress window is opened.
        if (PrepareSliceRun(*FSlicer) != TRunStart::Go)
            return;
        RunWithProgressWindow(
            this, TRunKind::Slice,
            [this](const TRunProgress& OnProgress, std::stop_token Stop) {
                // The callback holds OnProgress by reference, but FSlicer outlives this run. The
                // guard below removes the callback on return and on an exception alike, so that no
                // later call reaches a dead reference.
                FSlicer->SetOnProgress([&OnProgress](TFileSlicer& Sender) {
                    OnProgress({Sender.Progress(), Sender.Copied(), Sender.FileSize(),
                                Sender.FileBeingWritten()});
                });
                const auto forget = qScopeGuard([this] { FSlicer->SetOnProgress({}); });
                return FSlicer->SliceFile(std::move(Stop));
            },
            [this] {
                // Builds the summary of the run from FSlicer: the folder is that of the project
                // file, not of the source.
                TRunDone done;
                done.Folder = ExtractFileDir(FSlicer->ProjectFileName());
                done.PartsCount = FSlicer->PartsCount();
                return done;
            });
    });
}
