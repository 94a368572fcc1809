#include "Forms.h"

#include <QRect>
#include <QScreen>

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
