/*
 * Shows the splicer's help text in a dialog that registers itself in SplicerHelpForm and withdraws
 * on destruction.
 */
#include "SplicerHelpFrm.h"

#include "Forms.h"
#include "ui_SplicerHelpFrm.h"

#include <QPushButton>

TSplicerHelpForm* SplicerHelpForm = nullptr;

TSplicerHelpForm::TSplicerHelpForm(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint)
    , FUi(std::make_unique<Ui::TSplicerHelpForm>()) {
    FUi->setupUi(this);
    UseDesignedColours(this);
    ScrollFromKeyboard(this, FUi->Memo1);
    connect(FUi->BtnClose, &QPushButton::clicked, this, &QDialog::accept);
    SplicerHelpForm = this;
}

TSplicerHelpForm::~TSplicerHelpForm() {
    // Only the latest window created holds the pointer, so an earlier one leaves it untouched.
    if (SplicerHelpForm == this)
        SplicerHelpForm = nullptr;
}
