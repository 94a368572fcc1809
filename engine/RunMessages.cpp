#include "RunMessages.h"

#include "Errors.h"

namespace {

std::string InUseText(const std::string& What) {
    return What + " используется другим запуском программы";
}

} // namespace

bool ShowUserMessage(const TUserMessage& Message) {
    return ShowMessage(Message.Text, Message.Kind);
}

std::string RunLabel(TRunKind Kind) {
    return Kind == TRunKind::Slice ? "Разделение файла" : "Склеивание файла";
}

TUserMessage RunResultMessage(TRunKind Kind, TRunResult Result) {
    switch (Result) {
    case TRunResult::Cancelled:
        return {TMessageKind::Warning, RunLabel(Kind) + " прервано пользователем"};
    case TRunResult::Done:
        return {TMessageKind::Information, RunLabel(Kind) + " успешно завершено"};
    case TRunResult::NotDone:
        break;
    }
    return RunInterruptedMessage(Kind);
}

TUserMessage RunInterruptedMessage(TRunKind Kind) {
    return {TMessageKind::Error, RunLabel(Kind) + " прервано"};
}

TUserMessage CannotOpenFileMessage(const std::string& What) {
    return {TMessageKind::Error, "Невозможно открыть файл " + What};
}

TUserMessage ProjectReadErrorMessage(const std::string& P) {
    return {TMessageKind::Error, "Ошибка при чтении файла проекта: " + P};
}

TUserMessage MissingPartMessage(const std::string& Part) {
    return {TMessageKind::Error, "Файл " + Part + " не найден"};
}

std::string SourceChangedText(const std::string& Source) {
    return "Файл " + Source + " изменился во время разделения";
}

std::string PartDamagedText(const std::string& Part) {
    return "Файл " + Part + " повреждён: контрольная сумма не совпадает";
}

std::string NotRebuiltText(const std::string& File) {
    return "Файл " + File + " не восстановлен: контрольная сумма не совпадает";
}

std::string ProjectInUseText(const std::string& P) {
    return InUseText("Проект " + P);
}

std::string FileInUseText(const std::string& F) {
    return InUseText("Файл " + F);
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

bool PassesFileCheck(const std::function<void()>& Check) {
    return PassesCheck([&Check] {
        try {
            Check();
        } catch (const EInOutError& error) {
            throw EEngineError(error.what());
        }
    });
}

TUserMessage NamingReadOnlyFile(TUserMessage Message, const std::string& Path) {
    Message.Text += "\nФайл только для чтения: " + Path;
    return Message;
}
