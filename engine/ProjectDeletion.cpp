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

std::optional<TUserMessage> DeletionMessage(TDeleteResult Result, const std::string& P,
                                            const std::string& Reason) {
    switch (Result) {
    case TDeleteResult::Deleted:
        return TUserMessage{TMessageKind::Information, "Проект " + P + " успешно удалён"};
    case TDeleteResult::ReadOnly:
        return TUserMessage{TMessageKind::Warning, "Невозможно удалить проект " + P +
                                                       " имеющий файлы с атрибутом Только чтение"};
    case TDeleteResult::Failed: {
        TUserMessage message = DeletionFailedMessage(P);
        if (!Reason.empty())
            message.Text += "\n" + Reason;
        return message;
    }
    case TDeleteResult::NotFound:
        break;
    }
    return std::nullopt;
}

TUserMessage DeletionFailedMessage(const std::string& P) {
    return {TMessageKind::Error, "Невозможно удалить проект " + P};
}
