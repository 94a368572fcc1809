#pragma once
// The delete-project dialog: choose a project file and delete the whole project at once.

#include "FileDialogs.h"

#include <QDialog>

#include <memory>
#include <string>

namespace Ui {
class TDelProjectForm;
}

class TDelProjectForm : public QDialog {
    Q_OBJECT
public:
    explicit TDelProjectForm(QWidget* Owner);
    ~TDelProjectForm() override;

private:
    void BtnBrowsePFNameClick();
    void BtnDeletePrjClick();

    std::unique_ptr<Ui::TDelProjectForm> FUi;
    std::string FProjectFileName;
    TOpenDialog OpenDlgPFName;
};

extern TDelProjectForm* DelProjectForm;
