#include "WindowDriver.h"

#include <QApplication>
#include <QDialog>
#include <QMetaObject>
#include <QPushButton>
#include <QString>

bool OpenDialog(QWidget* Main, const char* Button, const std::function<void(QWidget*)>& Steps) {
    bool ran = false;
    QMetaObject::invokeMethod(
        Main,
        [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            ran = true;
            Steps(dialog);
            if (dialog->isVisible())
                qobject_cast<QDialog*>(dialog)->reject();
        },
        Qt::QueuedConnection);
    Click(Main, Button);
    return ran;
}

void Click(QWidget* Form, const char* Button) {
    Form->findChild<QPushButton*>(QString::fromLatin1(Button))->click();
}
