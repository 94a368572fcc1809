#include "SlicerHelpFrm.h"

#include "Forms.h"
#include "ui_SlicerHelpFrm.h"

#include <QPushButton>

TSlicerHelpForm* SlicerHelpForm = nullptr;

TSlicerHelpForm::TSlicerHelpForm(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::SlicerHelpForm>()) {
    ui->setupUi(this);
    UseDesignedColours(this);
    ScrollFromKeyboard(this, ui->Memo1);
    connect(ui->BtnClose, &QPushButton::clicked, this, &QDialog::accept);
    SlicerHelpForm = this;
}

TSlicerHelpForm::~TSlicerHelpForm() {
    if (SlicerHelpForm == this)
        SlicerHelpForm = nullptr;
}
