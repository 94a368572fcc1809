/*
 * Takes a project file name from the user and deletes that project. Browsing stores a name that
 * passes CheckProjectFileName in FProjectFileName and enables the delete button, so deletion works
 * with a checked name. The handlers run through ReportingErrors, while the deletion also catches
 * its own exceptions to word them for the project at hand.
 */
#include "DelProjectFrm.h"

#include "Application.h"
#include "Forms.h"
#include "MainFrm.h"
#include "ProjectDeletion.h"
#include "Text.h"
#include "Worker.h"
#include "ui_DelProjectFrm.h"

#include <QPushButton>
#include <QScopeGuard>

TDelProjectForm* DelProjectForm = nullptr;

TDelProjectForm::TDelProjectForm(QWidget* Owner)
    : QDialog(Owner)
    , FUi(std::make_unique<Ui::TDelProjectForm>()) {
    FUi->setupUi(this);
    UseDesignedFontSizes(this);
    UseDesignedColours(this);
    SetDialogBorder(this);
    CenterOn(this, MainForm);

    OpenDlgPFName.Filter = "FileSlicer файл проекта (*.spr)|*.spr";
    OpenDlgPFName.FolderKey = "DeleteProject/Project";
    OpenDlgPFName.OfferRecentProjects = true;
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
    if (!CheckProjectFileName(chosen))
        return;
    // Reached only with an accepted name: a cancelled dialog or a rejected file leaves the earlier
    // choice and the button as they were.
    FProjectFileName = chosen;
    FUi->LEdtProjectFName->setText(ToQt(FProjectFileName));
    FUi->BtnDeletePrj->setEnabled(true);
}

// The project is deleted on a worker, the dialog disabled meanwhile. A deletion that failed
// or was refused leaves the dialog open with its project, to try again once the cause is put
// right.
void TDelProjectForm::BtnDeletePrjClick() {
    const std::string project = FProjectFileName;
    TDeleteResult result{};
    // The worker fills this through a reference; it is read only after RunOnWorker has returned.
    std::string reason;
    try {
        setEnabled(false);
        // Declared inside the try block, so the dialog is enabled again before the catch block
        // shows its message.
        const auto enable = qScopeGuard([this] { setEnabled(true); });
        result = RunOnWorker<TDeleteResult>(
            [&](std::stop_token) { return DeleteProject(project, reason); }, {});
    } catch (const std::exception& error) {
        ShowUserMessage(DeletionErrorMessage(project, error));
        return;
    }
    ShowDeletionOutcome(result, project, reason);
    // NotFound closes the dialog too, since there is nothing left to retry.
    if (result == TDeleteResult::Deleted || result == TDeleteResult::NotFound)
        close();
}
