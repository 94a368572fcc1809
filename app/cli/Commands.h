#pragma once
// The four commands of fileslicer-cli. Each returns the program's exit status (TExitCode)
// and reports its outcome with the texts of the window program's dialogs.

#include "CliOptions.h"
#include "EngineTypes.h"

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

// The result of replacing an existing file: go on, refused (No), or stopped by a signal.
enum class TReplaceAnswer { Replace, Refused, Stopped };
// --force answers Yes at once; otherwise the question is asked (AskYesNo).
TReplaceAnswer ConfirmReplace(const std::string& Question, bool Force);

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
