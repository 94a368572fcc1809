/*
 * Repairs a project from its recovery data, and tells after a check whether such a repair could
 * work. Both entry points turn the parts directories into absolute paths, then get a
 * TProjectDamage from which the rest of their output is taken. RunRepair surveys, rebuilds and
 * reports under a progress bar; ReportRepairChances only assesses and reports, and returns
 * nothing, so it cannot change its caller's exit status.
 */
#include "Commands.h"

#include "ConsoleIO.h"
#include "FileChecks.h"
#include "Paths.h"
#include "ProgressPercent.h"
#include "RepairProject.h"
#include "RepairSplice.h"

#include <exception>

namespace {

// The --parts-dir directories as absolute paths; nothing (after saying why) when one is not a
// directory.
std::optional<TFileNameList> PartsDirs(const TCliOptions& Options) {
    TFileNameList dirs;
    for (const std::string& dir : Options.PartsDirs) {
        const std::string path = AbsolutePath(dir);
        if (!DirectoryExists(path)) {
            WriteErr("Директория " + path + " не найдена");
            return std::nullopt;
        }
        dirs.push_back(path);
    }
    return dirs;
}

// A progress callback that shows Done / Total as From .. From + Span percent of the run.
TRecoveryProgress Stage(TRunMonitor& Monitor, int From, int Span) {
    // Progress answers true to stop while this callback answers false, hence the negation. With
    // From 50 and Span 50, a ProgressPercent of 40 shows as 50 + 40 * 50 / 100 = 70. Monitor is
    // held by reference and must outlive the callback.
    return [&Monitor, From, Span](std::int64_t Done, std::int64_t Total) {
        return !Monitor.Progress(From + ProgressPercent(Done, Total) * Span / 100);
    };
}

} // namespace

int RunRepair(const TCliOptions& Options) {
    const std::string project = AbsolutePath(Options.Path);
    const std::optional<TProject> contents = ReadNamedProject(project);
    const std::optional<TFileNameList> dirs = PartsDirs(Options);
    // Both results are obtained before this test, so a wrong parts directory is reported even when
    // the project could not be read.
    if (!contents || !dirs)
        return ExitNotDone;
    return ReportingErrors(RepairFailedMessage, [&]() -> int {
        TRunMonitor monitor(contents->FileSize);
        TProjectDamage damage = SurveyProject(project, *dirs);
        if (!damage.Set.Found) {
            monitor.Finish();
            WriteErr("У проекта " + project + " нет пригодных файлов восстановления");
            return ExitNotDone;
        }
        const TRunResult result = RepairProject(damage, Stage(monitor, 0, 100));
        // Ends the bar's line before any message is written; the destructor's later Finish then
        // does nothing.
        monitor.Finish();
        // The empty list leaves out rebuilt files, which are named below after a completed repair.
        SayRepairedParts(damage, {});
        if (result == TRunResult::Cancelled) {
            ShowUserMessage(RepairStoppedMessage());
            return StoppedExitStatus();
        }
        // NotDone is taken to mean that nothing needed repair, so it ends with ExitDone.
        if (result == TRunResult::NotDone) {
            WriteOut("Проект цел: восстанавливать нечего");
            return ExitDone;
        }
        for (const int file : damage.FilesToWrite())
            WriteOut("Восстановлен файл " + ExtractFileName(damage.FileName(file)));
        WriteOut("Проект восстановлен");
        return ExitDone;
    });
}

void ReportRepairChances(const std::string& Project, const TCliOptions& Options) {
    const std::optional<TFileNameList> dirs = PartsDirs(Options);
    if (!dirs)
        return;
    std::optional<TProjectDamage> damage;
    try {
        damage = AssessProject(Project, *dirs);
    } catch (const std::exception& error) {
        ShowUserMessage(PartsCheckFailedMessage(error));
        return;
    }
    if (!damage)
        return;
    SayRepairedParts(*damage, {});
    if (!damage->Set.Found)
        return; // a project without recovery data: the list has said everything
    // Map is read only after Set.Found has been tested; keep that order.
    const TDamageMap& map = *damage->Map;
    // BlocksPerRow serves as the count of file numbers, the same numbers that State, CanRebuild
    // and FileName take.
    for (int file = 0; file < map.Layout().BlocksPerRow(); ++file)
        if (map.State(file) != TFileDamage::Sound)
            WriteOut(ExtractFileName(damage->FileName(file)) +
                     (map.CanRebuild(file) ? ": можно восстановить" : ": не восстановить"));
    if (damage->Repairable())
        WriteOut("Проект можно восстановить: fileslicer-cli repair " + Project);
    else
        WriteOut(BeyondRepairReason(*damage));
}
