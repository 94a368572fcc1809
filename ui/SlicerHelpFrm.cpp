#include "SlicerHelpFrm.h"

#include "ui_SlicerHelpFrm.h"

#include <QPushButton>

TSlicerHelpForm* SlicerHelpForm = nullptr;

TSlicerHelpForm::TSlicerHelpForm(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::SlicerHelpForm>()) {
    ui->setupUi(this);
    connect(ui->BtnClose, &QPushButton::clicked, this, &QDialog::accept);
    SlicerHelpForm = this;
}

TSlicerHelpForm::~TSlicerHelpForm() {
    if (SlicerHelpForm == this)
        SlicerHelpForm = nullptr;
}
