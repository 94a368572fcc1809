#pragma once
// The permission bits of the files a run writes. A result is never more open than its inputs:
// the owner (the user who ran the job) may always read and write it, nobody may execute it,
// and the group and others get a bit only when every input has it and the umask allows it.

#include "EngineTypes.h"
#include "FileChecks.h"

// The permission bits every one of Paths has (symbolic links followed, so a part that is a
// link to a private file counts as that file). A path that cannot be examined has none.
unsigned SharedMode(const TFileNameList& Paths);

// The bits of a new output made from inputs that share InputsMode: owner read and write, and
// InputsMode's group and other read and write bits masked by the umask.
unsigned NewOutputMode(unsigned InputsMode);

// The bits of an output that replaces the regular file Existing, made from inputs that share
// InputsMode: Existing's own bits (owner read and write added, execute dropped) when it belongs
// to the running user and gives the group and others no access the inputs lack; otherwise
// NewOutputMode(InputsMode).
unsigned ReplacingOutputMode(const TFileStamp& Existing, unsigned InputsMode);
