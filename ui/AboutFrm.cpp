#include "AboutFrm.h"

#include "Forms.h"
#include "Pictures.h"
#include "ui_AboutFrm.h"

TAboutForm* AboutForm = nullptr;

TAboutForm::TAboutForm(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::AboutForm>()) {
    ui->setupUi(this);
    UseDesignedColours(this);
    ShowSvgPicture(ui->ImgTovrin, QStringLiteral(":/svg/tovrin-name-small.svg"));
    ShowSvgPicture(ui->Image1, QStringLiteral(":/svg/cubes.svg"));
    AboutForm = this;
}

TAboutForm::~TAboutForm() {
    if (AboutForm == this)
        AboutForm = nullptr;
}
