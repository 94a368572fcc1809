#pragma once
// What is wrong with a project, file by file, and rebuilding it in place from its recovery
// files.

#include "ChecksumFile.h"
#include "DamageMap.h"
#include "EngineTypes.h"
#include "PartFinder.h"
#include "ProjectFile.h"
#include "RecoverySet.h"

#include <optional>
#include <string>
#include <vector>

struct TProjectDamage {
    std::string ProjectFileName;
    TProject Project;
    TPartChecksums Checksums;
    std::vector<TPartLocation> Parts; // where each part is read (LocateParts)
    TRecoverySet Set;                 // the recovery files found (Set.Found false: none)
    std::optional<TDamageMap> Map;    // block by block, when Set.Found

    // True when the project has recovery data and every unsound file of it can be rebuilt.
    bool Repairable() const { return Map && Map->Repairable(); }
    // True when part Part can be written whole again from what is there (a sound part too).
    bool CanRebuild(int Part) const { return Map && Map->CanRebuild(Part); }
    // The files (part j below k, recovery file n + 1 at k + n) a repair writes: every file the
    // map finds unsound, and every part found under another name (copied back to its own).
    std::vector<int> FilesToWrite() const;
    // The name of file File: a part's listed path, a recovery file's path.
    std::string FileName(int File) const;
};

// Reads the project ProjectFileName, its checksum file and the headers and tables of its
// recovery files, and locates its parts (LocateParts over the project's directory and Dirs),
// reading no part's data; when it has recovery data, Map holds what is seen without reading
// the data: every part and recovery file that is missing, not usable or of the wrong size. A
// pass that reads the data checks the blocks (JoinRows). Raises what ReadProject raises;
// nothing for what it finds otherwise. Changes nothing on disk.
TProjectDamage SurveyProject(const std::string& ProjectFileName, const TFileNameList& Dirs);

// Reads the project ProjectFileName, its checksum file and recovery files, locates its parts
// (LocateParts over the project's directory and Dirs) and, when it has recovery data, maps the
// damage of every part and recovery file block by block (MapDamage). OnProgress as MapDamage
// gives it; nullopt when it asked to stop. Raises what ReadProject raises; nothing for what it
// finds otherwise. Changes nothing on disk.
std::optional<TProjectDamage> AssessProject(const std::string& ProjectFileName,
                                            const TFileNameList& Dirs,
                                            const TRecoveryProgress& OnProgress = {});

// Why Damage cannot be repaired, in Russian: each lost or damaged part and recovery file by
// name, and how many recovery files it would have taken; "" when it can be.
std::string BeyondRepairReason(const TProjectDamage& Damage);

// Rebuilds in place, under the project's exclusive lock, every file the damage calls for, in
// one row-major pass (PassRows) that reads every part and usable recovery file once, checks
// each block and extends Damage.Map with what it finds: Damage (SurveyProject's at least) names
// the files known lost, damaged or renamed before the pass, and a file the pass finds damaged
// is written too. Each file is written to an unnamed file beside it (StagedFile.h), its SHA-256
// compared with the checksum file's line for it (where there is one), and only when every one
// is whole and matches are they given their names, together (TOutputGuard: a failure while
// naming puts every file back); afterwards Damage.FilesToWrite() names them. Outputs take the
// project file's permission bits (OutputMode.h). OnProgress is told after every row how many
// bytes of the source are done. Cancelled when it asked to stop, nothing named; NotDone when
// nothing needed writing; Done. Raises EEngineError, naming nothing, when the project is beyond
// repair (BeyondRepairReason, every file mapped) or in use by another run, when a rebuilt file
// does not match its checksum ("Файл P не восстановлен: контрольная сумма не совпадает"), and
// when a file reads differently the second time ("Файл P изменился во время восстановления");
// EInOutError naming the file that failed.
TRunResult RepairProject(TProjectDamage& Damage, const TRecoveryProgress& OnProgress = {});
