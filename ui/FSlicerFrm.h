#pragma once
// The slicer dialog: choose a source, the number of parts and of recovery files and the project
// file, then cut the source into a project under the progress window. Closes after every run.

#include "FileDialogs.h"
#include "FileSlicer.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

namespace Ui {
class TFSlicerForm;
}

class TFSlicerForm : public QDialog {
    Q_OBJECT
public:
    explicit TFSlicerForm(QWidget* Owner);
    ~TFSlicerForm() override;

    // Chooses FileName as the source, as picking it in the file-open dialog does.
    void ChooseSource(const std::string& FileName);

private:
    void BtnBrowseFileClick();
    void TrackBarFPartsChange();
    void SpinBoxRecoveryChange();
    void BtnBrowsePFNameClick();
    void BtnHelpClick();
    void BtnSliceFileClick();
    void CmbBoxPartSizeActivated();
    void CmbBoxPartSizeReturnPressed();
    void FitPartsInto(std::int64_t Limit, const std::string& What);

    void ShowSource();
    void ShowPartsCount();

    std::unique_ptr<Ui::TFSlicerForm> FUi;
    std::unique_ptr<TFileSlicer> FSlicer = std::make_unique<TFileSlicer>();
    TOpenDialog OpenDlgFile;
    TOpenDialog OpenDlgPFName;
};

extern TFSlicerForm* FSlicerForm;
