#pragma once
// The steps of a splicing run that come before the copy, taken the same way by both programs.

#include "EngineTypes.h"
#include "FileSplicer.h"
#include "RunMessages.h"

#include <string>

// Takes the steps before Splicer.SpliceFile(), in this order: refuses a target whose name
// (or that of a lock or temporary file of the run) is too long, a target that is the
// project file or one of its parts, or a symbolic link, FIFO, device, socket or directory
// at the target path (an error with the reason; nothing asked); when the parts cannot be
// checked (Splicer.ChecksumProblem()), asks UncheckedJoinQuestion and, after a Yes only,
// turns Splicer's verification off; when the target exists, asks through the Confirmation
// hook whether to replace it, then refuses a read-only target. Returns Go when the run may
// start, Declined after a No, Refused after the refusal has been shown; changes nothing on
// disk.
TRunStart PrepareSpliceRun(TFileSplicer& Splicer);

// Loads Project into Splicer (TFileSplicer::SetProjectFileName) and returns whether it was
// loaded: false, in silence, for a path that is no existing ".spr" file. Shows
// MissingPartMessage for each missing part, in project order; the project is loaded all the
// same. When the project cannot be read, shows ProjectReadErrorMessage and raises the
// reader's error again, Splicer keeping its previous project.
bool LoadSpliceProject(TFileSplicer& Splicer, const std::string& Project);

// The question asked before parts that cannot be checked for Problem are joined unchecked;
// No is its default.
TUserMessage UncheckedJoinQuestion(const std::string& Problem);

// The question asked before an existing Target is replaced.
TUserMessage ReplaceTargetQuestion(const std::string& Target);
// The refusal to replace a read-only Target.
TUserMessage ReadOnlyTargetRefusal(const std::string& Target);
