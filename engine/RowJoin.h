#pragma once
// Joining a project with recovery data in one row-major pass: each block of every part is
// read once, checked against its block checksum, hashed with its part and written at its
// place in the joined file; a block lost or damaged is rebuilt from the row's other blocks and
// the recovery blocks of that row, which are read only for such rows.

#include "BlockFile.h"
#include "DamageMap.h"
#include "RepairProject.h"

#include <string>
#include <vector>

// Joins Damage's parts (read where Damage.Parts locates them) into Joined (written at offsets,
// TBlockFile::WriteAt), row by row; Damage.Map (set, SurveyProject's at least) gets every
// damaged block found. Digests gets each part's SHA-256, of the bytes written for it; Rebuilt
// the parts a block of which was rebuilt. OnProgress is told after every row how many bytes of
// the source are done; false when it asked to stop. Raises EEngineError when a row cannot be
// rebuilt (BeyondRepairReason, once every file has been mapped), and when a rebuilt block
// differs from its checksum; EInOutError when the joined file cannot be written.
bool JoinRows(TProjectDamage& Damage, TBlockFile& Joined, std::vector<std::string>& Digests,
              std::vector<int>& Rebuilt, const TRecoveryProgress& OnProgress = {});
