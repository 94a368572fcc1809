/*
 * Turns the result of a deletion into what the user reads. DeletionMessage picks the basic
 * sentence, DeletionOutcome adds the reason or the note about the trash, and ShowDeletionOutcome
 * displays it. A deletion that raised an exception goes through DeletionErrorMessage instead,
 * which builds on the same failure sentence.
 */
#include "ProjectDeletion.h"

#include "ProjectFile.h"

bool CheckProjectFileName(const std::string& Path) {
    if (IsProjectFileName(Path))
        return true;
    ShowUserMessage(NotProjectFileRefusal(Path));
    return false;
}

TUserMessage NotProjectFileRefusal(const std::string& Path) {
    return {TMessageKind::Error, "Файл " + Path + " не является главным файлом проекта"};
}

std::optional<TUserMessage> DeletionMessage(TDeleteResult Result, const std::string& P) {
    switch (Result) {
    case TDeleteResult::Deleted:
        return TUserMessage{TMessageKind::Information, "Проект " + P + " успешно удалён"};
    case TDeleteResult::ReadOnly:
        return TUserMessage{TMessageKind::Warning, "Невозможно удалить проект " + P +
                                                       " имеющий файлы с атрибутом Только чтение"};
    case TDeleteResult::Failed:
        return DeletionFailedMessage(P);
    case TDeleteResult::NotFound:
        break;
    }
    return std::nullopt;
}

std::optional<TUserMessage> DeletionOutcome(TDeleteResult Result, const std::string& P,
                                            const std::string& Reason) {
    // May hold nothing, so it is dereferenced below only for results that DeletionMessage has a
    // sentence for.
    auto message = DeletionMessage(Result, P);
    if (Result == TDeleteResult::ReadOnly && !Reason.empty())
        return NamingReadOnlyFile(*message, Reason);
    if (Result == TDeleteResult::Failed && !Reason.empty())
        message->Text += "\n" + Reason;
    // The mode is asked for now and not carried in Result, so it must still be the one the
    // deletion ran under.
    if (Result == TDeleteResult::Deleted && ProjectDeletionMode() == TDeleteMode::Trash)
        message->Text += "\nЕго файлы перемещены в корзину";
    return message;
}

void ShowDeletionOutcome(TDeleteResult Result, const std::string& P, const std::string& Reason) {
    if (const auto message = DeletionOutcome(Result, P, Reason))
        ShowUserMessage(*message);
}

TUserMessage DeletionFailedMessage(const std::string& P) {
    return {TMessageKind::Error, "Невозможно удалить проект " + P};
}

TUserMessage DeletionErrorMessage(const std::string& P, const std::exception& Error) {
    return WithFailureReason(DeletionFailedMessage(P), Error, std::nullopt);
}
