#pragma once
// A slice with recovery data: the parts are copied as in a plain slice, one lane each, while
// other lanes code the recovery files row by row from the source, so every processor works on
// the pass and the recovery data costs little more than its own bytes.

#include "BlockFile.h"
#include "RecoveryLayout.h"

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

// Writes the parts and the recovery files of Source (open for reading) cut by Layout. Parts
// (k files) and Recovery (N files, recovery file 1 first, open for reading back too) are open for
// writing, each sending its bytes to the disk through a background syncer (WriteAt). On lanes,
// up to one per processor: each part is read, hashed and written by one lane (CopySourcePart); each
// row is read from the source in stripes, coded, and its recovery blocks written at their place,
// the block checksums taken meanwhile; a recovery file is hashed by reading back its rows in order
// as they complete. Each file is told WritesDone once complete. Digests gets the SHA-256 of the
// k parts, then of the N recovery files. Tells OnProgress (when set) the mean of the bytes
// copied and coded, at least every LaneProgressStep and once at the end; when it answers false,
// or Stop is requested, the lanes stop after the block in hand, the files incomplete, and false
// is returned. Raises EInOutError naming the file that failed, EEngineError "Файл S изменился
// во время разделения" when the source is shorter than Layout.SourceSize. Leaves the files open
// for the caller to finish.
bool SliceRows(TBlockFile& Source, const TRecoveryLayout& Layout,
               const std::vector<TBlockFile*>& Parts, const std::vector<TBlockFile*>& Recovery,
               std::vector<std::string>& Digests,
               const std::function<bool(std::int64_t Done)>& OnProgress = {},
               std::stop_token Stop = {});

// SliceRows of the source at SourcePath into new files at PartPaths and RecoveryPaths (created
// or truncated), forced to the disk and closed: the parts and recovery files the slicer writes,
// byte for byte.
void WriteSlicedRows(const std::string& SourcePath, const TRecoveryLayout& Layout,
                     const std::vector<std::string>& PartPaths,
                     const std::vector<std::string>& RecoveryPaths);
