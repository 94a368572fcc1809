#include "SpliceRun.h"

#include "FileService.h"

TRunStart PrepareSpliceRun(const TFileSplicer& Splicer) {
    if (!PassesCheck([&Splicer] { Splicer.CheckTargetIsNotInProject(); }))
        return TRunStart::Refused;
    const std::string target = Splicer.TargetFileName();
    if (!FileExists(target))
        return TRunStart::Go;
    if (!ShowUserMessage(ReplaceTargetQuestion(target)))
        return TRunStart::Declined;
    if (FileIsReadOnly(target)) {
        ShowUserMessage(ReadOnlyTargetRefusal(target));
        return TRunStart::Refused;
    }
    return TRunStart::Go;
}

TUserMessage ReplaceTargetQuestion(const std::string& Target) {
    return {TMessageKind::Confirmation, "Файл " + Target + " уже существует. Заменить его?"};
}

TUserMessage ReadOnlyTargetRefusal(const std::string& Target) {
    return {TMessageKind::Warning,
            "Невозможно перезаписать Файл " + Target + " имеющий атрибут Только чтение"};
}
