#include "RunMessages.h"

#include "Errors.h"

namespace {

std::string RunName(TRunKind Kind) {
    return Kind == TRunKind::Slice ? "Разделение файла" : "Склеивание файла";
}

} // namespace

bool ShowUserMessage(const TUserMessage& Message) {
    return ShowMessage(Message.Text, Message.Kind);
}

std::string RunLabel(TRunKind Kind) {
    return RunName(Kind);
}

TUserMessage RunResultMessage(TRunKind Kind, TRunResult Result) {
    switch (Result) {
    case TRunResult::Cancelled:
        return {TMessageKind::Warning, RunName(Kind) + " прервано пользователем"};
    case TRunResult::Done:
        return {TMessageKind::Information, RunName(Kind) + " успешно завершено"};
    case TRunResult::NotDone:
        break;
    }
    return RunInterruptedMessage(Kind);
}

TUserMessage RunInterruptedMessage(TRunKind Kind) {
    return {TMessageKind::Error, RunName(Kind) + " прервано"};
}

bool PassesCheck(const std::function<void()>& Check) {
    try {
        Check();
        return true;
    } catch (const EEngineError& refusal) {
        ShowUserMessage({TMessageKind::Error, refusal.what()});
        return false;
    }
}

TUserMessage NamingReadOnlyFile(TUserMessage Message, const std::string& Path) {
    Message.Text += "\nФайл только для чтения: " + Path;
    return Message;
}
