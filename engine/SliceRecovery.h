#pragma once
// The slicer's pass when a project gets recovery files: one row-major pass over the source
// that writes every part, hashes it and codes the recovery data, reading each byte once.

#include "BlockFile.h"
#include "DamageMap.h"
#include "RecoveryLayout.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads Source (open for reading, Layout.SourceSize bytes expected) row by row, block r of
// every part in turn, and writes each part's bytes to Parts (k files open for writing, in
// part order) and the recovery files to Recovery (N files open for writing) through a
// TRecoveryWriter. Digests gets the SHA-256 of each part, in part order, then of each
// recovery file, once the pass is complete. OnProgress, when set, is told after every block how
// many source bytes are done (Total is SourceSize); when it returns false the pass stops there, the
// outputs incomplete, and false is returned. Raises EInOutError naming the file that failed,
// EEngineError "Файл S изменился во время разделения" when the source is shorter than SourceSize or
// longer. Leaves the outputs open and unsynced for the caller to finish.
bool SliceRowsWithRecovery(TBlockFile& Source, const TRecoveryLayout& Layout,
                           const std::vector<TBlockFile*>& Parts,
                           const std::vector<TBlockFile*>& Recovery,
                           std::vector<std::string>& Digests,
                           const TRecoveryProgress& OnProgress = {});
