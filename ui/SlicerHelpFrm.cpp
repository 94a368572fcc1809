/*
 * Shows the slicer's help text in a dialog that publishes itself through SlicerHelpForm while it
 * lives.
 */
#include "SlicerHelpFrm.h"

#include "Forms.h"
#include "ui_SlicerHelpFrm.h"

#include <QPushButton>

TSlicerHelpForm* SlicerHelpForm = nullptr;

TSlicerHelpForm::TSlicerHelpForm(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint)
    , FUi(std::make_unique<Ui::TSlicerHelpForm>()) {
    FUi->setupUi(this);
    UseDesignedColours(this);
    ScrollFromKeyboard(this, FUi->Memo1);
    connect(FUi->BtnClose, &QPushButton::clicked, this, &QDialog::accept);
    SlicerHelpForm = this;
}

TSlicerHelpForm::~TSlicerHelpForm() {
    // If a second window has taken over the pointer, destroying the first must not clear it.
    if (SlicerHelpForm == this)
        SlicerHelpForm = nullptr;
}
