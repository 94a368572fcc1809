/*
 * Turns the outcomes of slicing, splicing, part checks and repairs into Russian message texts
 * paired with a message kind. Failure messages are built in layers: a headline, the exception's
 * own text, then advice picked by the exception's type and code. The functions that take a verdict
 * match Verdict.Parts to PartNames by index, so both must be in the same order. Nothing here keeps
 * state: functions return values, and display goes through ShowUserMessage, which PassesCheck
 * calls on a refusal.
 */
#include "RunMessages.h"

#include "ChecksumFile.h"
#include "Errors.h"
#include "FSUtils.h"
#include "PartsVerdict.h"

#include <cerrno>

namespace {

// A neuter noun, so the callers append "прервано"; another label may need another ending.
std::string RepairLabel() {
    return "Восстановление проекта";
}

std::string InUseText(const std::string& What) {
    return What + " используется другим запуском программы";
}

// The file names of the parts among PartNames whose verdict Which picks: "a.spt, b.spt".
std::string PartList(const TPartsVerdict& Verdict, const TFileNameList& PartNames,
                     const std::function<bool(const TPartVerdict&)>& Which) {
    std::string list;
    // Stops at the shorter of the two lists, so a length mismatch leaves out the tail instead of
    // indexing past an end.
    for (std::size_t i = 0; i < Verdict.Parts.size() && i < PartNames.size(); ++i)
        if (Which(Verdict.Parts[i]))
            list += (list.empty() ? "" : ", ") + ExtractFileName(PartNames[i]);
    return list;
}

// "Целы: 3 из 5; повреждены: a.spt; недостаёт: b.spt", or the line for all parts sound.
std::string FindingsLine(const TPartsVerdict& Verdict, const TFileNameList& PartNames) {
    const std::string total = std::to_string(Verdict.Parts.size());
    const std::string sound = std::to_string(Verdict.Count(TPartMark::Sound));
    // Splits unsound parts by Present, not by Mark: a Rebuildable part whose file exists is listed
    // as damaged, and one whose file is absent as missing.
    const auto unsound = [&](bool Present) {
        return PartList(Verdict, PartNames, [Present](const TPartVerdict& Part) {
            return Part.Mark != TPartMark::Sound && Part.Present == Present;
        });
    };
    const std::string damaged = unsound(true);
    const std::string missing = unsound(false);
    // Without a comparison the parts are only known to be present, so the text claims no
    // integrity.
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

// Shared by the check's box and the join's notes so that both word it alike. Part is cut to its
// file name, while FoundAs is printed as given.
std::string FoundPartLine(const std::string& Part, const std::string& FoundAs) {
    return "Часть " + ExtractFileName(Part) + " найдена под именем " + FoundAs;
}

// What to do when some parts can be neither used nor rebuilt.
std::string CopyAgainAdvice(const TPartsVerdict& Verdict, const TFileNameList& PartNames) {
    std::string text;
    // With 2 recovery files where 3 are needed, this says "нужно 3, а их 2". A project with no
    // recovery files gets no such line, whatever number is needed.
    if (Verdict.RecoveryCount > 0 && Verdict.RecoveryFilesNeeded > Verdict.RecoveryCount)
        text += "\nФайлов восстановления не хватает: нужно " +
                std::to_string(Verdict.RecoveryFilesNeeded) + ", а их " +
                std::to_string(Verdict.RecoveryCount);
    text +=
        "\nСкопируйте заново части: " + PartList(Verdict, PartNames, [](const TPartVerdict& Part) {
            return Part.Mark == TPartMark::Missing || Part.Mark == TPartMark::Damaged;
        });
    // Rebuildable parts are kept out of the list to copy: once the others are back, splicing
    // restores them from the recovery data.
    const std::string rebuildable = PartList(Verdict, PartNames, [](const TPartVerdict& Part) {
        return Part.Mark == TPartMark::Rebuildable;
    });
    if (!rebuildable.empty())
        text += "\nПосле этого «Склеить файл» восстановит по данным восстановления: " + rebuildable;
    return text;
}

// What to do about a name or path too long for a run of Kind.
std::string TooLongAdvice(std::optional<TRunKind> Kind, bool WholePath) {
    // An empty Kind compares unequal to both values, so it passes both tests and reaches the empty
    // return.
    if (Kind == TRunKind::Slice)
        return WholePath ? "Выберите более короткое имя проекта или папку с более коротким путём"
                         : "Выберите более короткое имя проекта";
    if (Kind == TRunKind::Splice)
        return WholePath ? "Выберите папку с более коротким путём"
                         : "Выберите папку на устройстве, которое допускает такие длинные имена";
    return {};
}

std::string EngineErrorAdvice(TEngineErrorKind Error, std::optional<TRunKind> Kind) {
    switch (Error) {
    case TEngineErrorKind::DamagedFile:
        return "Скопируйте этот файл заново и повторите склеивание";
    case TEngineErrorKind::NameTooLong:
        return TooLongAdvice(Kind, false);
    case TEngineErrorKind::PathTooLong:
        return TooLongAdvice(Kind, true);
    case TEngineErrorKind::InUse:
        return "Дождитесь окончания другого запуска и повторите";
    case TEngineErrorKind::SourceChanged:
        return "Дождитесь, пока файл перестанут изменять, и разделите его снова";
    // An error of no particular kind gets no advice, so its own text stands alone.
    case TEngineErrorKind::Other:
        break;
    }
    return {};
}

// Where a run of Kind writes, as the advice names it.
std::string OtherFolder(std::optional<TRunKind> Kind) {
    // SystemErrorAdvice calls this only when Kind is set, so the second wording is in practice the
    // one for a splice.
    return Kind == TRunKind::Slice ? "выберите для проекта другую папку" : "выберите другую папку";
}

// ErrorCode is an errno value. An empty result means there is nothing useful to suggest, and
// WithAdvice then adds no line.
std::string SystemErrorAdvice(int ErrorCode, std::optional<TRunKind> Kind) {
    switch (ErrorCode) {
    case ENOSPC:
    case EDQUOT:
        // Without a run kind there is no output folder to choose again, so only freeing space is
        // suggested.
        return Kind ? "Освободите место на устройстве или " + OtherFolder(Kind)
                    : "Освободите место на устройстве";
    case EFBIG:
        // A slice can get under the size limit by making more, smaller parts. A splice writes one
        // whole file, so only another folder helps it.
        if (Kind == TRunKind::Slice)
            return "Файлы такого размера не помещаются на это устройство: выберите больше "
                   "частей или другую папку для проекта";
        return Kind ? "Файл такого размера не помещается на это устройство: выберите другую "
                      "папку"
                    : std::string();
    case EROFS:
        return Kind ? "Устройство доступно только для чтения: " + OtherFolder(Kind) : std::string();
    case EACCES:
    case EPERM:
        return "Проверьте права доступа к названному файлу и его папке";
    case EIO:
        return "Проверьте устройство: носитель может быть повреждён или отключён";
    case ENOENT:
        // Only a splice reads files the user can put back or copy again, so other cases rely on
        // the error text alone.
        return Kind == TRunKind::Splice
                   ? "Верните названный файл на место или скопируйте его заново и повторите"
                   : std::string();
    // Treated as a single name that is too long, the same advice as for
    // TEngineErrorKind::NameTooLong.
    case ENAMETOOLONG:
        return TooLongAdvice(Kind, false);
    default:
        return {};
    }
}

std::string FailureAdvice(const std::exception& Error, std::optional<TRunKind> Kind) {
    // The pointer form of dynamic_cast gives null on a mismatch, so an exception of neither type
    // falls through to empty advice.
    if (const auto* engine = dynamic_cast<const EEngineError*>(&Error))
        return EngineErrorAdvice(engine->Kind(), Kind);
    if (const auto* system = dynamic_cast<const EInOutError*>(&Error))
        return SystemErrorAdvice(system->ErrorCode(), Kind);
    return {};
}

// Empty advice leaves Text as it is, with no trailing line break.
std::string WithAdvice(std::string Text, const std::string& Advice) {
    return Advice.empty() ? Text : Text + "\n" + Advice;
}

} // namespace

bool ShowUserMessage(const TUserMessage& Message) {
    return ShowMessage(Message.Text, Message.Kind);
}

// Both labels are neuter nouns, which lets the result messages append the same endings to either.
std::string RunLabel(TRunKind Kind) {
    return Kind == TRunKind::Slice ? "Разделение файла" : "Склеивание файла";
}

TUserMessage RunResultMessage(TRunKind Kind, TRunResult Result) {
    switch (Result) {
    case TRunResult::Cancelled:
        return {TMessageKind::Warning, RunLabel(Kind) + " прервано пользователем"};
    case TRunResult::Done:
        return {TMessageKind::Information, RunLabel(Kind) + " успешно завершено"};
    // Leaves the switch for the same error headline that RunFailedMessage starts from.
    case TRunResult::NotDone:
        break;
    }
    return RunInterruptedMessage(Kind);
}

TUserMessage RunInterruptedMessage(TRunKind Kind) {
    return {TMessageKind::Error, RunLabel(Kind) + " прервано"};
}

TUserMessage RunDoneMessage(TRunKind Kind, const TRunDone& Done) {
    TUserMessage message = RunResultMessage(Kind, TRunResult::Done);
    // Only the field that fits Kind is read: PartsCount for a slice, FileName for a splice.
    if (Kind == TRunKind::Slice)
        message.Text += "\nЧастей: " + std::to_string(Done.PartsCount);
    else
        message.Text += "\nФайл: " + Done.FileName;
    message.Text += "\nПапка: " + Done.Folder;
    for (const std::string& note : Done.Notes)
        message.Text += "\n" + note;
    return message;
}

TUserMessage WithFailureReason(TUserMessage Message, const std::exception& Error,
                               std::optional<TRunKind> Kind) {
    // For a splice stopped by ENOSPC the lines are "Склеивание файла прервано", the error's own
    // text, then "Освободите место на устройстве или выберите другую папку".
    Message.Text = WithAdvice(Message.Text + "\n" + Error.what(), FailureAdvice(Error, Kind));
    return Message;
}

TUserMessage RunFailedMessage(TRunKind Kind, const std::exception& Error) {
    return WithFailureReason(RunInterruptedMessage(Kind), Error, Kind);
}

EEngineError SourceChangedError(const std::string& Source) {
    // The kind matters as much as the text: EngineErrorAdvice uses it to suggest waiting and
    // slicing again.
    return EEngineError("Файл " + Source + " изменился во время разделения",
                        TEngineErrorKind::SourceChanged);
}

EEngineError DamagedPartError(const std::string& Part) {
    // DamagedFile leads to the advice to copy this file again and repeat the splice.
    return EEngineError("Файл " + Part + " повреждён: контрольная сумма не совпадает",
                        TEngineErrorKind::DamagedFile);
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

std::string NotRebuiltText(const std::string& File) {
    return "Файл " + File + " не восстановлен: контрольная сумма не совпадает";
}

std::string ChangedDuringRepairText(const std::string& File) {
    return "Файл " + File + " изменился во время восстановления";
}

std::string ProjectInUseText(const std::string& P) {
    return InUseText("Проект " + P);
}

std::string FileInUseText(const std::string& F) {
    return InUseText("Файл " + F);
}

bool PassesCheck(TRunKind Kind, const std::function<void()>& Check) {
    try {
        Check();
        return true;
    } catch (const EEngineError& refusal) {
        // The refusal's text is shown without an "прервано" headline, since the run has not
        // started.
        ShowUserMessage({TMessageKind::Error,
                         WithAdvice(refusal.what(), EngineErrorAdvice(refusal.Kind(), Kind))});
        return false;
    }
}

bool PassesFileCheck(TRunKind Kind, const std::function<void()>& Check) {
    // The translation sits inside the function given to PassesCheck, so the new exception is
    // thrown within its try block and handled there as a refusal.
    return PassesCheck(Kind, [&Check] {
        try {
            Check();
        } catch (const EInOutError& error) {
            // Only the text is carried over. The system error code is dropped, so the advice of
            // SystemErrorAdvice is not used here.
            throw EEngineError(error.what());
        }
    });
}

TUserMessage NamingReadOnlyFile(TUserMessage Message, const std::string& Path) {
    Message.Text += "\nФайл только для чтения: " + Path;
    return Message;
}

// A feminine noun, hence "прервана" in the messages built on it, unlike the run labels.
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
    // Handled before the other outcomes, because without usable checksums even parts that are all
    // in place cannot earn the "ready" message.
    if (!Verdict.ChecksumProblem.empty()) {
        text = UncheckablePartsText(Verdict.ChecksumProblem) + "\n" + text;
        // Parts that cannot be joined outrank the checksum problem: the box becomes an error with
        // copying advice, not an offer to join unchecked.
        if (!Verdict.Joinable())
            return {TMessageKind::Error, text + CopyAgainAdvice(Verdict, PartNames)};
        return {TMessageKind::Warning, text + "\nСклеить их можно только без проверки"};
    }
    if (!Verdict.Joinable())
        return {TMessageKind::Error, text + CopyAgainAdvice(Verdict, PartNames)};
    // Reached only when the parts can be joined. A count of 0 skips the branch, 1 picks "её" and 2
    // or more "их".
    if (const int rebuildable = Verdict.Count(TPartMark::Rebuildable))
        return {TMessageKind::Warning, text + "\n«Склеить файл» восстановит " +
                                           (rebuildable == 1 ? "её" : "их") +
                                           " по данным восстановления при склеивании"};
    return {TMessageKind::Information, text + "\nПроект готов к склеиванию"};
}

TUserMessage PartsCheckFailedMessage(const std::exception& Error) {
    // With no run kind, advice tied to slicing or splicing is left out: EROFS and ENOENT add
    // nothing, while EIO still suggests checking the device.
    return WithFailureReason({TMessageKind::Error, PartsCheckLabel() + " прервана"}, Error,
                             std::nullopt);
}

TUserMessage RepairStoppedMessage() {
    return {TMessageKind::Warning, RepairLabel() + " прервано пользователем"};
}

TUserMessage RepairFailedMessage(const std::exception& Error) {
    return WithFailureReason({TMessageKind::Error, RepairLabel() + " прервано"}, Error,
                             std::nullopt);
}

std::vector<std::string>
RepairedPartsNotes(const TFileNameList& Rebuilt,
                   const std::vector<std::pair<std::string, std::string>>& Found) {
    std::vector<std::string> notes;
    // Found parts come first, one line each; the rebuilt ones share a single line after them.
    for (const auto& [part, foundAs] : Found)
        notes.push_back(FoundPartLine(part, foundAs));
    // Returning here avoids a sentence about rebuilt parts with no names in it.
    if (Rebuilt.empty())
        return notes;
    std::string names;
    for (const std::string& part : Rebuilt)
        names += (names.empty() ? "" : ", ") + ExtractFileName(part);
    // Noun and verb agree with the count: two parts give "Части a.spt, b.spt восстановлены по
    // данным восстановления".
    notes.push_back((Rebuilt.size() == 1 ? "Часть " + names + " восстановлена"
                                         : "Части " + names + " восстановлены") +
                    " по данным восстановления");
    return notes;
}
