#include "MessageBox.h"

#include "StopSignals.h"

#include <QAbstractButton>
#include <QApplication>
#include <QString>

#include <utility>

namespace {

TMessageBoxScript& Script() {
    static TMessageBoxScript script;
    return script;
}

QMessageBox::Icon KindIcon(TMessageKind Kind) {
    switch (Kind) {
    case TMessageKind::Error:
        return QMessageBox::Critical;
    case TMessageKind::Information:
        return QMessageBox::Information;
    case TMessageKind::Warning:
    case TMessageKind::Confirmation:
    case TMessageKind::RiskyConfirmation:
        return QMessageBox::Warning;
    }
    return QMessageBox::Critical;
}

QPointer<QWidget>& OwnerOverride() {
    static QPointer<QWidget> owner;
    return owner;
}

} // namespace

QWidget* MessageBoxOwner() {
    if (QWidget* owner = OwnerOverride(); owner && owner->isVisible())
        return owner;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

TMessageBoxOwner::TMessageBoxOwner(QWidget* Owner)
    : FPrevious(std::exchange(OwnerOverride(), Owner)) {}

TMessageBoxOwner::~TMessageBoxOwner() {
    OwnerOverride() = FPrevious;
}

TMessageBoxScript SetMessageBoxScript(TMessageBoxScript Script_) {
    return std::exchange(Script(), std::move(Script_));
}

bool ShowMessageBox(const TMessageBoxRequest& Request) {
    if (StopSignalArrived())
        return false; // the program is leaving: nothing may wait for an answer
    if (Script())
        return Script()(Request);
    QMessageBox box(Request.Icon, QString::fromStdString(Request.Caption),
                    QString::fromStdString(Request.Text), QMessageBox::NoButton, MessageBoxOwner());
    box.setTextFormat(Qt::PlainText); // a file name is shown as it is, never as markup
    if (Request.YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
        box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
        box.setDefaultButton(Request.DefaultNo ? QMessageBox::No : QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    return box.exec() == QMessageBox::Yes;
}

bool MessageDlg(const std::string& Text, TMessageKind Kind) {
    const bool risky = Kind == TMessageKind::RiskyConfirmation;
    return ShowMessageBox({Text, std::string(MessageCaption(Kind)), KindIcon(Kind),
                           Kind == TMessageKind::Confirmation || risky, risky});
}
