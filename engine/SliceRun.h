#pragma once
// The steps of a slicing run that come before the copy, taken the same way by both programs.

#include "DeleteProject.h"
#include "EngineTypes.h"
#include "FileSlicer.h"
#include "RunMessages.h"

#include <optional>
#include <string>

// Takes the steps before Slicer.SliceFile(), in this order: refuses a project file or part
// that would be the source (an error with the reason; nothing asked); when the project file
// exists, asks through the Confirmation hook whether to replace it and deletes the old
// project. Returns Go when the run may start (the old project, if any, is gone), Declined
// after a No (nothing changed), Refused after the refusal has been shown (nothing changed,
// or, after a failed deletion, what DeleteProject left). Raises what DeleteProject raises
// for an unreadable old project (nothing deleted).
TRunStart PrepareSliceRun(const TFileSlicer& Slicer);

// The question asked before an existing project P is replaced.
TUserMessage ReplaceProjectQuestion(const std::string& P);
// Why the old project P cannot be replaced after DeleteProject gave Result; nothing when it
// is out of the way (deleted, or not there).
std::optional<TUserMessage> ReplaceProjectRefusal(TDeleteResult Result, const std::string& P);
