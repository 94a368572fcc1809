#pragma once
// The four commands of fileslicer-cli. Each returns the program's exit status (TExitCode)
// and reports its outcome with the texts of the window program's dialogs.

#include "CliOptions.h"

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
