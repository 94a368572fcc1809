#pragma once
// One row-major pass over a project with recovery data: each block of the files the pass
// checks is read once and compared with its block checksum; a block lost or damaged that the
// pass is to deliver is rebuilt from the row's other blocks and the recovery blocks of that row,
// which are read only for such rows unless the pass checks them anyway.

#include "BlockFile.h"
#include "DamageMap.h"
#include "RepairProject.h"

#include <cstdint>
#include <string>
#include <vector>

// What a row pass does with the blocks of a project (file j: part j below k, else recovery
// file j - k + 1).
class TRowSink {
public:
    virtual ~TRowSink() = default;
    // True when every usable block of File is read and checked in each row.
    virtual bool Checks(int File) const = 0;
    // True when File's blocks are delivered, the usable ones as read, the others rebuilt.
    virtual bool Wants(int File) const = 0;
    // File's block of Row, checked or rebuilt: the row's RowLength bytes (a part's bytes past
    // its end are zeros).
    virtual void Deliver(std::int64_t Row, int File, const unsigned char* Data) = 0;
    // The pass has just found File's block of Row bad (Damage.Map has it), its earlier blocks
    // sound; from now on Wants(File) may say true.
    virtual void Damaged(std::int64_t Row, int File) = 0;
};

// Passes over Damage's files (parts read where Damage.Parts locates them) row by row, row 0
// first; Damage.Map (set, SurveyProject's at least) gets every damaged block found. Rebuilt gets
// the files a block of which was rebuilt. OnProgress is told after every row how many bytes of
// the source are done; false when it asked to stop. Raises EEngineError when a row cannot be
// rebuilt (BeyondRepairReason, once every file has been mapped), and when a rebuilt block
// differs from its checksum; what Sink raises passes through.
bool PassRows(TProjectDamage& Damage, TRowSink& Sink, std::vector<int>& Rebuilt,
              const TRecoveryProgress& OnProgress = {});

// Joins Damage's parts into Joined (written at offsets, TBlockFile::WriteAt) by PassRows, which
// checks and delivers the parts. Digests gets each part's SHA-256, of the bytes written for it;
// Rebuilt the parts a block of which was rebuilt. Raises as PassRows does, and EInOutError when
// the joined file cannot be written.
bool JoinRows(TProjectDamage& Damage, TBlockFile& Joined, std::vector<std::string>& Digests,
              std::vector<int>& Rebuilt, const TRecoveryProgress& OnProgress = {});
