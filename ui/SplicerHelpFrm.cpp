#include "SplicerHelpFrm.h"

#include "Forms.h"
#include "ui_SplicerHelpFrm.h"

#include <QPushButton>

TSplicerHelpForm* SplicerHelpForm = nullptr;

TSplicerHelpForm::TSplicerHelpForm(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::SplicerHelpForm>()) {
    ui->setupUi(this);
    UseDesignedColours(this);
    ScrollFromKeyboard(this, ui->Memo1);
    connect(ui->BtnClose, &QPushButton::clicked, this, &QDialog::accept);
    SplicerHelpForm = this;
}

TSplicerHelpForm::~TSplicerHelpForm() {
    if (SplicerHelpForm == this)
        SplicerHelpForm = nullptr;
}
