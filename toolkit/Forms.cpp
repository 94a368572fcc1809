#include "Forms.h"

#include <QFont>
#include <QPixmapCache>
#include <QPushButton>
#include <QRect>
#include <QScreen>

namespace {

constexpr double DesignDotsPerInch = 96.0;

void UseDesignedFontSize(QWidget* Widget) {
    if (!Widget->testAttribute(Qt::WA_SetFont))
        return;
    QFont font = Widget->font();
    if (font.pointSizeF() <= 0)
        return;
    font.setPixelSize(qRound(font.pointSizeF() * DesignDotsPerInch / 72.0));
    Widget->setFont(font);
}

} // namespace

void ForgetStylePictures() {
    QPixmapCache::clear();
}

void UseDesignedFontSizes(QWidget* Form) {
    UseDesignedFontSize(Form);
    for (QWidget* control : Form->findChildren<QWidget*>())
        UseDesignedFontSize(control);
}

void SetDialogBorder(QWidget* Form) {
    Form->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint);
    Form->setFixedSize(Form->size());
}

void CenterOnScreen(QWidget* Form) {
    if (const QScreen* screen = Form->screen()) {
        QRect frame = Form->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        Form->move(frame.topLeft());
    }
}

void CenterOn(QWidget* Form, const QWidget* Over) {
    if (!Over) {
        CenterOnScreen(Form);
        return;
    }
    QRect frame = Form->frameGeometry();
    frame.moveCenter(Over->frameGeometry().center());
    Form->move(frame.topLeft());
}

void PressFocusedButtonOnEnter(QWidget* Form) {
    for (QPushButton* button : Form->findChildren<QPushButton*>())
        button->setAutoDefault(true);
}
