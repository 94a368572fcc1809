#include "SliceRun.h"

#include "FileService.h"

TRunStart PrepareSliceRun(const TFileSlicer& Slicer) {
    if (!PassesCheck([&Slicer] { Slicer.CheckOutputIsNotSource(); }))
        return TRunStart::Refused;
    const std::string project = Slicer.ProjectFileName();
    if (!FileExists(project))
        return TRunStart::Go;
    if (!ShowUserMessage(ReplaceProjectQuestion(project)))
        return TRunStart::Declined;
    if (const auto refusal = ReplaceProjectRefusal(DeleteProject(project), project)) {
        ShowUserMessage(*refusal);
        return TRunStart::Refused;
    }
    return TRunStart::Go;
}

TUserMessage ReplaceProjectQuestion(const std::string& P) {
    return {TMessageKind::Confirmation, "Проект " + P + " уже существует. Заменить его?"};
}

std::optional<TUserMessage> ReplaceProjectRefusal(TDeleteResult Result, const std::string& P) {
    switch (Result) {
    case TDeleteResult::Failed:
        return TUserMessage{TMessageKind::Error, "Невозможно перезаписать проект " + P};
    case TDeleteResult::ReadOnly:
        return TUserMessage{TMessageKind::Warning, "Невозможно перезаписать проект " + P +
                                                       " имеющий файлы с атрибутом Только чтение"};
    case TDeleteResult::NotFound:
    case TDeleteResult::Deleted:
        break;
    }
    return std::nullopt;
}
