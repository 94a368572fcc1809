#pragma once
// The commands of fileslicer-cli. Each returns the program's exit status (TExitCode)
// and reports its outcome with the messages both programs share.

#include "CliOptions.h"
#include "EngineTypes.h"
#include "ProjectFile.h"
#include "RunMessages.h"
#include "RunMonitor.h"
#include "StopSignal.h"

#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

// Cuts Options.Path into a project (Options.PartsCount, Options.ProjectFileName). An
// existing project is replaced only when the console hook's question is answered Yes.
int RunSlice(const TCliOptions& Options);
// Joins the project Options.Path into Options.OutputDir (default: the project's directory),
// checking the parts against the project's checksum file unless Options.Verify is false.
// An existing target is replaced only when the question is answered Yes; a read-only one never.
int RunSplice(const TCliOptions& Options);
// Deletes the project Options.Path, parts and all, unless any of its files is read-only.
int RunDelete(const TCliOptions& Options);
// Lists the project Options.Path on standard output; ExitDone only when every part exists.
int RunInfo(const TCliOptions& Options);
// Checks every part of the project Options.Path against its checksum file and lists each
// one with its state, then a summary; ExitDone only when every part is there and sound.
int RunVerify(const TCliOptions& Options);
// Rebuilds the missing or damaged files of the project Options.Path from its recovery files,
// in place, each named only once whole and matching its checksum; ExitDone when the project
// is sound afterwards (or was already).
int RunRepair(const TCliOptions& Options);
// For verify, after a project Project was found unsound: says for each damaged or missing file
// whether the recovery data can rebuild it, and whether the project can be repaired.
void ReportRepairChances(const std::string& Project, const TCliOptions& Options);

// Reads the project file Project named on the command line: nothing (after saying why) when
// it is not a ".spr" file, is missing, or cannot be read.
std::optional<TProject> ReadNamedProject(const std::string& Project);

// True when the project file Project exists; otherwise says "Файл проекта … не найден".
bool ProjectFileFound(const std::string& Project);

// Shows the message for Result of a run of Kind and returns the exit status that goes with it.
int ReportRunResult(TRunKind Kind, TRunResult Result);
// The exit status of a run of Kind that its preparation held back (Start is not Go): a No
// that a stop signal gave counts as a stop (and says so), anything else as not done.
int NotStartedStatus(TRunKind Kind, TRunStart Start);

// The message for a command that an error stopped: its header, the error's own text, and what
// to do about it (RunFailedMessage, DeletionErrorMessage, RepairFailedMessage).
using TFailureMessage = std::function<TUserMessage(const std::exception&)>;
// The failure message of a run of Kind (RunFailedMessage).
TFailureMessage RunFailure(TRunKind Kind);

// Runs Steps and returns their exit status. When they raise, reports the error as the window
// program does (Failure's message: the header, the error's own text on a line of its own, and
// the advice beneath when there is one) and returns ExitNotDone.
int ReportingErrors(const TFailureMessage& Failure, const std::function<int()>& Steps);

// Takes a run of Kind through the steps before it that both programs share (Prepare, e.g.
// PrepareSliceRun), then runs (Engine.*Start)(Stop) on this thread under a TRunMonitor: the
// progress bar on a terminal, and a stop signal passed on as the run's stop token. Reports
// every outcome and returns its exit status.
template <class TEngine, class TPrepare>
int RunPrepared(TRunKind Kind, TEngine& Engine, TPrepare Prepare,
                TRunResult (TEngine::*Start)(std::stop_token)) {
    return ReportingErrors(RunFailure(Kind), [&] {
        const TRunStart start = Prepare(Engine);
        if (start != TRunStart::Go)
            return NotStartedStatus(Kind, start);
        if (StopRequested())
            return ReportRunResult(Kind, TRunResult::Cancelled);
        TRunMonitor monitor(Engine.FileSize());
        std::stop_source stop;
        Engine.SetOnProgress([&monitor, &stop](TEngine& Sender) {
            if (monitor.Progress(Sender.Progress()))
                stop.request_stop();
        });
        const TRunResult result = (Engine.*Start)(stop.get_token());
        monitor.Finish();
        return ReportRunResult(Kind, result);
    });
}
