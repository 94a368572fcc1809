#pragma once
// Rebuilding a project's damaged parts and recovery files from what is left.

#include "BlockFile.h"
#include "DamageMap.h"
#include "EngineTypes.h"
#include "RecoverySet.h"

#include <string>
#include <vector>

// Writes, in one row-major pass, the whole content of every file that Targets names: Targets
// has k + N entries (part j, then recovery file n + 1 at k + n), null for a file not to be
// written. A target gets, row by row, its file's block: copied from the file where Map marks
// it usable, else rebuilt from k usable blocks of the row; a part gets its PartLength bytes, a
// recovery file its header, data and table. Each rebuilt block is checked against its
// checksum. Reads the parts PartPaths and Set's recovery files; reads only the blocks it needs.
// Raises EEngineError, before writing anything, when a target lies in a row Map cannot
// rebuild, and when a rebuilt block differs from its checksum (a source block that matched
// its checksum by chance); EInOutError naming the file that failed. OnProgress, when set, is
// told after every row (Total is PartSize). Returns false when it asked to stop, the targets
// then incomplete; true when they are whole. Leaves the targets open and unsynced for the
// caller to finish or discard. Digests, when given, gets k + N entries once the targets are
// whole: the SHA-256 of every byte written to each target, empty for a file not written.
bool RebuildFiles(const TRecoverySet& Set, const TDamageMap& Map, const TFileNameList& PartPaths,
                  const std::vector<TBlockFile*>& Targets, const TRecoveryProgress& OnProgress = {},
                  std::vector<std::string>* Digests = nullptr);
