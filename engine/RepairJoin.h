#pragma once
// Joining a project whose parts are partly lost or damaged, rebuilding them from the recovery
// data into the joined file only: the project's own files are not changed.

#include "EngineTypes.h"
#include "RepairProject.h"

#include <string>
#include <vector>

// Joins Damage's parts into Target in one pass. With recovery data (Damage.Map, SurveyProject's
// at least) the parts are read row by row, each block once, checked against its block
// checksum; every block lost or damaged is rebuilt from its row (JoinRows). Without, every part
// must be where Damage.Parts locates it (a part found under another name is read there). Each
// part's SHA-256 is compared with the checksum file's. The joined file is written to an
// unnamed file that replaces Target only once whole and on the disk; the project's own files
// are not changed. Target is locked for the run and the project shares a lock with other
// joins. Rebuilt gets the indices of the parts a block of which was rebuilt. OnProgress is told
// how many bytes of the source are done; Cancelled when it asked to stop, nothing named.
// Raises EEngineError, naming nothing, when the project is beyond repair (BeyondRepairReason;
// without recovery data, when a part is neither where it is listed nor found under another
// name), when a part does not match its checksum ("Файл P повреждён: контрольная сумма не
// совпадает", or "не восстановлен" for a rebuilt one), and when a part's size is not the
// project's; EInOutError naming the file that failed. Outputs take the project file's
// permission bits (OutputMode.h).
TRunResult JoinRepairing(const TProjectDamage& Damage, const std::string& Target,
                         std::vector<int>& Rebuilt, const TRecoveryProgress& OnProgress = {});
