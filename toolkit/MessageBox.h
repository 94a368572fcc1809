#pragma once
// Message boxes. The window program always shows real ones; tests may put a script in their
// place that sees every request and gives the answer.

#include "UserHooks.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

struct TMessageBoxRequest {
    std::string Text;
    std::string Caption;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    bool YesNo = false;     // buttons Yes (default) and No instead of OK
    bool DefaultNo = false; // with YesNo: No is the default button
    // Without YesNo: the text of a button beside OK (OK stays the default) that answers the
    // box as Yes does; none when empty.
    std::string ActionButton = {};
};

// The window a box is shown over: the owner set by a live TMessageBoxOwner while it is
// visible, else the active modal window, else the active window.
QWidget* MessageBoxOwner();

// While it lives, boxes are shown over Owner (when visible), so the window manager keeps
// Owner above its own owner while a box is up.
class TMessageBoxOwner {
public:
    explicit TMessageBoxOwner(QWidget* Owner);
    ~TMessageBoxOwner();
    TMessageBoxOwner(const TMessageBoxOwner&) = delete;
    TMessageBoxOwner& operator=(const TMessageBoxOwner&) = delete;

private:
    QPointer<QWidget> FPrevious;
};

// Shows a modal box over MessageBoxOwner(); returns true only when Yes (or the action button)
// was pressed. Once a stop signal arrived (StopSignalArrived) no box is shown and the answer
// is No.
bool ShowMessageBox(const TMessageBoxRequest& Request);

// A box of one of the kinds: its caption and icon, and Yes/No for a question (No the default
// for a RiskyConfirmation). A box that asks nothing gets ActionButton beside OK when it is
// given: true when that was pressed.
bool MessageDlg(const std::string& Text, TMessageKind Kind, const std::string& ActionButton = {});

// Answers every box instead of showing it (for tests); an empty script restores the real
// boxes. Returns the previous script.
using TMessageBoxScript = std::function<bool(const TMessageBoxRequest& Request)>;
TMessageBoxScript SetMessageBoxScript(TMessageBoxScript Script);
