#pragma once
// The join of fileslicer-cli that rebuilds lost or damaged parts on the way, or takes parts
// found under other names (RepairJoin.h).

#include "Commands.h"
#include "RepairProject.h"

#include <vector>

// True when a part of the project Options.Path is not where the project lists it (and the
// parts are to be verified, with a checksum file that is usable or absent) and the project
// has recovery data or the part is found under
// another name: the plain join cannot take it, the repairing one may.
bool NeedsRepairingJoin(const TCliOptions& Options);
// True when the project Options.Path has usable recovery files.
bool HasRecoveryData(const TCliOptions& Options);
// Joins the project Options.Path as RunSplice does, rebuilding missing or damaged parts from
// the recovery data into the target only and taking renamed parts found by content; names
// each part rebuilt or found. Refuses, writing nothing, when the damage is beyond repair.
int RunRepairingSplice(const TCliOptions& Options);
// Says on standard output which parts of Damage were taken from another name, then which
// of them (Rebuilt, file numbers in Damage) were rebuilt from the recovery data, in the window
// program's words (RepairedPartsNotes).
void SayRepairedParts(const TProjectDamage& Damage, const std::vector<int>& Rebuilt);
