/*
 * Holds the process's one message hook, sends messages through it and supplies their captions.
 */
#include "UserHooks.h"

#include <utility>

namespace {

// Built on first use, so a hook can be installed even during static initialisation.
TShowMessageHook& ShowHook() {
    static TShowMessageHook hook;
    return hook;
}

} // namespace

std::string_view MessageCaption(TMessageKind Kind) {
    switch (Kind) {
    case TMessageKind::Error:
        return "Ошибка";
    case TMessageKind::Warning:
        return "Внимание";
    case TMessageKind::Information:
        return "Сообщение";
    case TMessageKind::Confirmation:
    case TMessageKind::RiskyConfirmation:
        return "Подтверждение";
    }
    return "Ошибка";
}

TShowMessageHook SetShowMessageHook(TShowMessageHook Hook) {
    return std::exchange(ShowHook(), std::move(Hook));
}

bool ShowMessage(const std::string& Text, TMessageKind Kind) {
    // Calling an empty std::function would throw, hence the test.
    return ShowHook() ? ShowHook()(Text, Kind) : false;
}
