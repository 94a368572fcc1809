/*
 * Turns a request into a modal box and the button pressed into a bool. MessageDlg makes a request
 * from a message kind and passes it to ShowMessageBox, which looks in turn at the stop signal, the
 * script and, last, a real box. The script and the owner override are state shared by the whole
 * program, kept in function statics and swapped by exchange, so a caller can put the former value
 * back.
 */
#include "MessageBox.h"

#include "StopSignals.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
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
    // Reached by a value the switch does not name, which then shows as an error.
    return QMessageBox::Critical;
}

// A QPointer turns null when its widget is destroyed, so an owner that goes before its
// TMessageBoxOwner is passed over.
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

// Keeps the former owner for the destructor, so nested objects have to end in the reverse order of
// their making.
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
        return box.exec() == QMessageBox::Yes;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    // The action button may stand beside OK, so Escape is tied to OK: leaving the box that way
    // does not count as the action.
    box.setEscapeButton(QMessageBox::Ok);
    const QAbstractButton* action =
        Request.ActionButton.empty()
            ? nullptr
            : box.addButton(QString::fromStdString(Request.ActionButton), QMessageBox::ActionRole);
    box.exec();
    return action && box.clickedButton() == action;
}

bool MessageDlg(const std::string& Text, TMessageKind Kind, const std::string& ActionButton) {
    const bool risky = Kind == TMessageKind::RiskyConfirmation;
    const bool question = Kind == TMessageKind::Confirmation || risky;
    // A question drops ActionButton, as its answer comes from Yes and No alone.
    return ShowMessageBox({Text, std::string(MessageCaption(Kind)), KindIcon(Kind), question, risky,
                           question ? std::string() : ActionButton});
}
