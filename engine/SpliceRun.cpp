/*
 * Clears a splicing run to start: the splicer's own checks, the state of the checksums and the
 * file at the target are gone through in turn. PrepareSpliceRun may turn verification off in the
 * splicer it is given, so the join has to use that same object. LoadSpliceProject belongs before
 * it, as the checks need a project.
 */
#include "SpliceRun.h"

#include "ChecksumFile.h"
#include "Errors.h"
#include "FileService.h"

namespace {

// CheckTargetIsPlainFile as a refusal: its reason alone, shown like the other refusals.
void CheckTargetIsPlain(const TFileSplicer& Splicer) {
    try {
        Splicer.CheckTargetIsPlainFile();
    } catch (const EInOutError& error) {
        throw EEngineError(error.what());
    }
}

} // namespace

TRunStart PrepareSpliceRun(TFileSplicer& Splicer) {
    if (!PassesCheck(TRunKind::Splice, [&Splicer] { Splicer.CheckNamesFit(); }) ||
        !PassesCheck(TRunKind::Splice, [&Splicer] { Splicer.CheckTargetIsNotInProject(); }) ||
        !PassesCheck(TRunKind::Splice, [&Splicer] { CheckTargetIsPlain(Splicer); }))
        return TRunStart::Refused;
    if (const std::string problem = Splicer.ChecksumProblem(); !problem.empty()) {
        if (!ShowUserMessage(UncheckedJoinQuestion(problem)))
            return TRunStart::Declined;
        // Stays off in this splicer even if the target question below is then answered No.
        Splicer.SetVerify(false);
    }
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

bool LoadSpliceProject(TFileSplicer& Splicer, const std::string& Project) {
    try {
        if (!Splicer.SetProjectFileName(Project))
            return false;
    } catch (...) {
        // The message does not end the error: the bare throw passes it on with its own type, so
        // the caller still has to catch it.
        ShowUserMessage(ProjectReadErrorMessage(Project));
        throw;
    }
    // PartNames and FilesFound run in parallel by index: with true, false, true, one message is
    // shown, for the second part.
    for (std::size_t i = 0; i < Splicer.PartNames().size(); ++i)
        if (!Splicer.FilesFound()[i])
            ShowUserMessage(MissingPartMessage(Splicer.PartNames()[i]));
    return true;
}

TUserMessage UncheckedJoinQuestion(const std::string& Problem) {
    return {TMessageKind::RiskyConfirmation,
            UncheckablePartsText(Problem) + ". Склеить без проверки?"};
}

// ReplaceFilesQuestion uses this text for a single file too, so a change here also alters the
// slicing run.
TUserMessage ReplaceTargetQuestion(const std::string& Target) {
    return {TMessageKind::Confirmation, "Файл " + Target + " уже существует. Заменить его?"};
}

TUserMessage ReadOnlyTargetRefusal(const std::string& Target) {
    return {TMessageKind::Warning,
            "Невозможно перезаписать Файл " + Target + " имеющий атрибут Только чтение"};
}
