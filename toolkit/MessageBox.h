#pragma once
// Message boxes. The window program always shows real ones; tests may put a script in their
// place that sees every request and gives the answer.

#include "UserHooks.h"

#include <QMessageBox>

#include <functional>
#include <string>

struct TMessageBoxRequest {
    std::string Text;
    std::string Caption;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    bool YesNo = false; // buttons Yes (default) and No instead of OK
};

// Shows a modal box over the active window; returns true only when Yes was pressed.
bool ShowMessageBox(const TMessageBoxRequest& Request);

// A box of one of the four kinds: its caption and icon, and Yes/No for a confirmation.
bool MessageDlg(const std::string& Text, TMessageKind Kind);

// Answers every box instead of showing it (for tests); an empty script restores the real
// boxes. Returns the previous script.
using TMessageBoxScript = std::function<bool(const TMessageBoxRequest& Request)>;
TMessageBoxScript SetMessageBoxScript(TMessageBoxScript Script);
