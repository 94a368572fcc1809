#pragma once
// How the engine reaches the user: a message box. Each program installs its own
// implementation (the window program one over Qt, the command-line companion a console one,
// tests a recording one); with none installed a message is dropped and a question is
// answered No.

#include <functional>
#include <string>
#include <string_view>

enum class TMessageKind {
    Error,        // caption "Ошибка", error icon
    Warning,      // caption "Внимание", warning icon
    Information,  // caption "Сообщение", information icon
    Confirmation, // caption "Подтверждение", warning icon, Yes (default) and No
    // A question whose Yes gives up a safeguard: caption "Подтверждение", warning icon, Yes
    // and No (default). The command-line companion answers it No whatever --force says.
    RiskyConfirmation,
};

// The caption that goes with a message kind.
std::string_view MessageCaption(TMessageKind Kind);

// Returns true only when a Confirmation or RiskyConfirmation was answered Yes.
using TShowMessageHook = std::function<bool(const std::string& Text, TMessageKind Kind)>;

// Install a hook; an empty function restores the default. Returns the previous hook.
TShowMessageHook SetShowMessageHook(TShowMessageHook Hook);

// Shows a message box; returns true only when a question was answered Yes.
bool ShowMessage(const std::string& Text, TMessageKind Kind);
