#include "RunMessages.h"

#include "ChecksumFile.h"
#include "Errors.h"
#include "FSUtils.h"
#include "PartsVerdict.h"

namespace {

std::string InUseText(const std::string& What) {
    return What + " используется другим запуском программы";
}

// The file names of the parts among PartNames whose verdict Which picks: "a.spt, b.spt".
std::string PartList(const TPartsVerdict& Verdict, const TFileNameList& PartNames,
                     const std::function<bool(const TPartVerdict&)>& Which) {
    std::string list;
    for (std::size_t i = 0; i < Verdict.Parts.size() && i < PartNames.size(); ++i)
        if (Which(Verdict.Parts[i]))
            list += (list.empty() ? "" : ", ") + ExtractFileName(PartNames[i]);
    return list;
}

// "Целы: 3 из 5; повреждены: a.spt; недостаёт: b.spt", or the line for all parts sound.
std::string FindingsLine(const TPartsVerdict& Verdict, const TFileNameList& PartNames) {
    const std::string total = std::to_string(Verdict.Parts.size());
    const std::string sound = std::to_string(Verdict.Count(TPartMark::Sound));
    const auto unsound = [&](bool Present) {
        return PartList(Verdict, PartNames, [Present](const TPartVerdict& Part) {
            return Part.Mark != TPartMark::Sound && Part.Present == Present;
        });
    };
    const std::string damaged = unsound(true);
    const std::string missing = unsound(false);
    if (damaged.empty() && missing.empty())
        return Verdict.Compared
                   ? "Все части целы: " + sound + " из " + total
                   : "Все части на месте: " + sound + " из " + total + ", целостность не проверена";
    std::string line = (Verdict.Compared ? "Целы: " : "На месте: ") + sound + " из " + total;
    if (!damaged.empty())
        line += "; повреждены: " + damaged;
    if (!missing.empty())
        line += "; недостаёт: " + missing;
    return line;
}

std::string FoundPartLine(const std::string& Part, const std::string& FoundAs) {
    return "Часть " + ExtractFileName(Part) + " найдена под именем " + FoundAs;
}

// What to do when some parts can be neither used nor rebuilt.
std::string CopyAgainAdvice(const TPartsVerdict& Verdict, const TFileNameList& PartNames) {
    std::string text;
    if (Verdict.RecoveryCount > 0 && Verdict.RecoveryFilesNeeded > Verdict.RecoveryCount)
        text += "\nФайлов восстановления не хватает: нужно " +
                std::to_string(Verdict.RecoveryFilesNeeded) + ", а их " +
                std::to_string(Verdict.RecoveryCount);
    text +=
        "\nСкопируйте заново части: " + PartList(Verdict, PartNames, [](const TPartVerdict& Part) {
            return Part.Mark == TPartMark::Missing || Part.Mark == TPartMark::Damaged;
        });
    const std::string rebuildable = PartList(Verdict, PartNames, [](const TPartVerdict& Part) {
        return Part.Mark == TPartMark::Rebuildable;
    });
    if (!rebuildable.empty())
        text += "\nПосле этого «Склеить файл» восстановит по данным восстановления: " + rebuildable;
    return text;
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

TUserMessage WithLine(TUserMessage Message, const std::string& Line) {
    if (!Line.empty())
        Message.Text += "\n" + Line;
    return Message;
}

TUserMessage NamingReadOnlyFile(TUserMessage Message, const std::string& Path) {
    Message.Text += "\nФайл только для чтения: " + Path;
    return Message;
}

std::string PartsCheckLabel() {
    return "Проверка частей";
}

TUserMessage PartsCheckStoppedMessage() {
    return {TMessageKind::Warning, PartsCheckLabel() + " прервана пользователем"};
}

TUserMessage PartsCheckMessage(const TPartsVerdict& Verdict, const TFileNameList& PartNames) {
    std::string text = FindingsLine(Verdict, PartNames);
    for (std::size_t i = 0; i < Verdict.Parts.size() && i < PartNames.size(); ++i)
        if (!Verdict.Parts[i].FoundAs.empty())
            text += "\n" + FoundPartLine(PartNames[i], Verdict.Parts[i].FoundAs);
    if (!Verdict.ChecksumProblem.empty()) {
        text = UncheckablePartsText(Verdict.ChecksumProblem) + "\n" + text;
        if (!Verdict.Joinable())
            return {TMessageKind::Error, text + CopyAgainAdvice(Verdict, PartNames)};
        return {TMessageKind::Warning, text + "\nСклеить их можно только без проверки"};
    }
    if (!Verdict.Joinable())
        return {TMessageKind::Error, text + CopyAgainAdvice(Verdict, PartNames)};
    if (const int rebuildable = Verdict.Count(TPartMark::Rebuildable))
        return {TMessageKind::Warning, text + "\n«Склеить файл» восстановит " +
                                           (rebuildable == 1 ? "её" : "их") +
                                           " по данным восстановления при склеивании"};
    return {TMessageKind::Information, text + "\nПроект готов к склеиванию"};
}

std::string RepairedPartsText(const TFileNameList& Rebuilt,
                              const std::vector<std::pair<std::string, std::string>>& Found) {
    std::string text;
    for (const auto& [part, foundAs] : Found)
        text += (text.empty() ? "" : "\n") + FoundPartLine(part, foundAs);
    if (Rebuilt.empty())
        return text;
    std::string names;
    for (const std::string& part : Rebuilt)
        names += (names.empty() ? "" : ", ") + ExtractFileName(part);
    return text + (text.empty() ? "" : "\n") +
           (Rebuilt.size() == 1 ? "Часть " + names + " восстановлена"
                                : "Части " + names + " восстановлены") +
           " по данным восстановления";
}
