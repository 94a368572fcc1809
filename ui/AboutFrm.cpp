/*
 * Builds a dialog from its generated layout, draws its two SVG pictures and publishes the dialog
 * in a global pointer.
 */
#include "AboutFrm.h"

#include "Forms.h"
#include "Pictures.h"
#include "ui_AboutFrm.h"

TAboutForm* AboutForm = nullptr;

TAboutForm::TAboutForm(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint)
    , FUi(std::make_unique<Ui::TAboutForm>()) {
    FUi->setupUi(this);
    UseDesignedColours(this);
    ShowSvgPicture(FUi->ImgTovrin, QStringLiteral(":/svg/tovrin-name-small.svg"));
    ShowSvgPicture(FUi->Image1, QStringLiteral(":/svg/cubes.svg"));
    AboutForm = this;
}

TAboutForm::~TAboutForm() {
    // Cleared only while it points here, so the end of one box leaves another's pointer alone.
    if (AboutForm == this)
        AboutForm = nullptr;
}
