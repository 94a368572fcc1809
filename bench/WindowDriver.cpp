/*
 * Presses the window program's buttons by object name, and runs a benchmark's steps inside a modal
 * dialog by queuing them for its event loop.
 */
#include "WindowDriver.h"

#include <QApplication>
#include <QDialog>
#include <QMetaObject>
#include <QPushButton>
#include <QString>

bool OpenDialog(QWidget* Main, const char* Button, const std::function<void(QWidget*)>& Steps) {
    bool ran = false;
    // Queued before the click, because Click does not return while the modal dialog is up; the
    // dialog's event loop delivers this call.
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

bool SuccessBoxAlone(const std::vector<std::string>& Boxes, const std::string& Done) {
    return Boxes.size() == 1 && Boxes[0].starts_with(Done);
}
