/*
 * Decides whether a slicing run may start, and words the questions and refusals it shows on the
 * way. PrepareSliceRun goes from checks that need no answer, through one question, to the
 * read-only tests, and stops at the first step that says no. The source has to be set in the
 * slicer beforehand, as ChooseSliceSource does, because the first check compares the outputs with
 * it.
 */
#include "SliceRun.h"

#include "DeleteProject.h"
#include "Errors.h"
#include "FileService.h"
#include "SpliceRun.h"

#include <algorithm>
#include <exception>

namespace {

// CheckOutputsArePlainFiles as a refusal: its reason alone, shown like the other refusals.
void CheckOutputsArePlain(const TFileSlicer& Slicer) {
    try {
        Slicer.CheckOutputsArePlainFiles();
    } catch (const EInOutError& error) {
        throw EEngineError(error.what());
    }
}

// The read-only file that makes the old project P read-only as a whole: P or one of its
// existing parts; nothing when there is none. A project file that cannot be read has no known
// parts: only P itself counts.
std::optional<std::string> OldProjectReadOnlyFile(const std::string& P) {
    // P is tested before its parts, so when both are read-only the refusal names P, and the
    // project need not be read.
    if (FileIsReadOnly(P))
        return P;
    TFileNameList parts;
    try {
        parts = ExistingProjectParts(P);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (const auto part = std::find_if(parts.begin(), parts.end(), FileIsReadOnly);
        part != parts.end())
        return *part;
    return std::nullopt;
}

// Why the run may not replace what stands at its outputs; nothing when it may.
std::optional<TUserMessage> ReplacementRefusal(const std::string& P,
                                               const TFileNameList& Existing) {
    // Looks at the old project's parts, not just at the new outputs: if the old project has five
    // parts and the new one writes three, a read-only fifth part is found here though Existing
    // does not list it.
    if (const auto readOnly = FileExists(P) ? OldProjectReadOnlyFile(P) : std::nullopt)
        return NamingReadOnlyFile(ReadOnlyProjectRefusal(P), *readOnly);
    // Still needed when the project exists, since a file at an output path may belong to no
    // readable project.
    const auto readOnly = std::find_if(Existing.begin(), Existing.end(), FileIsReadOnly);
    if (readOnly != Existing.end())
        return ReadOnlyTargetRefusal(*readOnly);
    return std::nullopt;
}

} // namespace

TRunStart PrepareSliceRun(const TFileSlicer& Slicer) {
    // The checks are joined by ||, so after the first refusal the second check is not run.
    if (!PassesCheck(TRunKind::Slice, [&Slicer] { Slicer.CheckOutputIsNotSource(); }) ||
        !PassesCheck(TRunKind::Slice, [&Slicer] { CheckOutputsArePlain(Slicer); }))
        return TRunStart::Refused;
    const std::string project = Slicer.ProjectFileName();
    const TFileNameList existing = Slicer.ExistingOutputs();
    if (existing.empty())
        return TRunStart::Go;
    // Relies on ExistingOutputs putting the project file first when it exists; anywhere later in
    // the list, the question would name files instead of the project.
    const bool projectExists = existing.front() == project;
    if (!ShowUserMessage(projectExists ? ReplaceProjectQuestion(project)
                                       : ReplaceFilesQuestion(existing)))
        return TRunStart::Declined;
    // Comes after the Yes, so a user who answers No gets Declined and no refusal.
    if (const auto refusal = ReplacementRefusal(project, existing)) {
        ShowUserMessage(*refusal);
        return TRunStart::Refused;
    }
    return TRunStart::Go;
}

TUserMessage ReplaceProjectQuestion(const std::string& P) {
    return {TMessageKind::Confirmation, "Проект " + P + " уже существует. Заменить его?"};
}

TUserMessage ReplaceFilesQuestion(const TFileNameList& Files) {
    // One file shares its wording with the splicing question. An empty list would give the plural
    // text without names; PrepareSliceRun returns before that can happen.
    if (Files.size() == 1)
        return ReplaceTargetQuestion(Files.front());
    std::string names;
    for (const TFileName& file : Files)
        names += (names.empty() ? "" : ", ") + file;
    return {TMessageKind::Confirmation, "Файлы " + names + " уже существуют. Заменить их?"};
}

TUserMessage ReadOnlyProjectRefusal(const std::string& P) {
    return {TMessageKind::Warning,
            "Невозможно перезаписать проект " + P + " имеющий файлы с атрибутом Только чтение"};
}

std::optional<TUserMessage> SourceRefusal(const std::string& Source) {
    const std::string reason = NotAFileToReadReason(Source);
    if (reason.empty())
        return std::nullopt;
    return CannotOpenFileMessage(Source + ": " + reason);
}

bool ChooseSliceSource(TFileSlicer& Slicer, const std::string& Source) {
    // Tested before SetFileName, so a refused source leaves the slicer's current choice alone.
    if (const auto refusal = SourceRefusal(Source)) {
        ShowUserMessage(*refusal);
        return false;
    }
    try {
        Slicer.SetFileName(Source);
    } catch (const EInOutError& error) {
        ShowUserMessage(CannotOpenFileMessage(error.what()));
        return false;
    }
    // Judged by the name the slicer now holds, so a call that returned without taking Source
    // counts as false.
    return Slicer.FileName() == Source;
}
