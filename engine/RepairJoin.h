#pragma once
// Joining a project whose parts are partly lost or damaged, rebuilding them from the recovery
// data into the joined file only: the project's own files are not changed.

#include "EngineTypes.h"
#include "RepairProject.h"

#include <string>
#include <vector>

// Joins Damage's parts into Target. Every part the map finds unsound (and that was not found
// under another name) is first rebuilt into an unnamed temporary file in Target's directory
// (RebuildFiles), its SHA-256 compared with the checksum file's; then every part is copied in
// order into an unnamed file that replaces Target only once whole and on the disk, each part
// read from where LocateParts found it and its SHA-256 compared with the checksum file's.
// Target is locked for the run and the project shares a lock with other joins. Rebuilt
// gets the indices of the rebuilt parts. OnProgress is told of each stage's bytes (the rebuild,
// then the copy); Cancelled when it asked to stop, nothing named. Raises EEngineError, writing
// nothing, when the project is beyond repair (BeyondRepairReason; without recovery data, when
// a part is neither where it is listed nor found under another name), when a part does not match
// its checksum, and when the joined size is not the project's; EInOutError naming the file
// that failed. Outputs take the project file's permission bits (OutputMode.h).
TRunResult JoinRepairing(const TProjectDamage& Damage, const std::string& Target,
                         std::vector<int>& Rebuilt, const TRecoveryProgress& OnProgress = {});
