#pragma once
// The four commands of fileslicer-cli. Each returns the program's exit status (TExitCode)
// and reports its outcome with the texts of the window program's dialogs.

#include "CliOptions.h"
#include "EngineTypes.h"
#include "RunMonitor.h"
#include "StopSignal.h"

#include <optional>
#include <string>

// Cuts Options.Path into a project (Options.PartsCount, Options.ProjectFileName,
// Options.Force). An existing project is replaced only when forced or confirmed.
int RunSlice(const TCliOptions& Options);
// Joins the project Options.Path into Options.OutputDir (default: the project's directory).
// An existing target is replaced only when forced or confirmed; a read-only one never.
int RunSplice(const TCliOptions& Options);
// Deletes the project Options.Path, parts and all, unless any of its files is read-only.
int RunDelete(const TCliOptions& Options);
// Lists the project Options.Path on standard output; ExitDone only when every part exists.
int RunInfo(const TCliOptions& Options);

// The outcome texts of one kind of run, as the window program's dialogs word them.
struct TRunTexts {
    std::string Interrupted; // not done, or failed
    std::string Cancelled;   // stopped by a signal
    std::string Done;        // success, on standard output
};
// Reports Result with Texts and returns the exit status that goes with it.
int ReportRunResult(TRunResult Result, const TRunTexts& Texts);
// Reports a stop that came before the run started; returns ExitStopped.
int StoppedBeforeStart(const TRunTexts& Texts);

// Runs a slicing or splicing engine's Start() under a TRunMonitor: the progress bar on a
// terminal, and a stop signal passed on as the engine's Cancel. Reports the result.
template <class TEngine, class TStart>
int RunMonitored(TEngine& Engine, TStart Start, const TRunTexts& Texts) {
    if (StopRequested())
        return StoppedBeforeStart(Texts);
    TRunMonitor monitor(Engine.FileSize());
    Engine.SetOnProgress([&monitor](TEngine& Sender) {
        if (monitor.Progress(Sender.Progress()))
            Sender.Cancel();
    });
    const TRunResult result = Start();
    monitor.Finish();
    return ReportRunResult(result, Texts);
}

// Asks Question about replacing an existing file; --force (Force) answers Yes at once.
// Returns nothing when the file is to be replaced, otherwise the exit status: not done for
// No, stopped (reported with Texts) for a stop signal.
std::optional<int> RefuseToReplace(const std::string& Question, bool Force, const TRunTexts& Texts);
