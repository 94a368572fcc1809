#include "AboutFrm.h"

#include "ui_AboutFrm.h"

TAboutForm* AboutForm = nullptr;

TAboutForm::TAboutForm(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::AboutForm>()) {
    ui->setupUi(this);
    AboutForm = this;
}

TAboutForm::~TAboutForm() {
    if (AboutForm == this)
        AboutForm = nullptr;
}
