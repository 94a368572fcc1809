#pragma once
// A slice with recovery data: one row-major pass over the source that writes the parts and the
// recovery files together, each byte of the source read once.

#include "BlockFile.h"
#include "RecoveryLayout.h"

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

// Reads Source (open for reading) row by row, block r of every part in turn; writes each part's
// bytes to Parts (k files open for writing, in part order), hashed on lanes of their own while
// the pass goes on, and codes the recovery files into Recovery (N files open for writing,
// recovery file 1 first) through a TRecoveryWriter. Each file is told WritesDone once complete.
// Digests gets the SHA-256 of the k parts, then of the N recovery files. Tells OnProgress (when
// set) the source bytes done, at least every LaneProgressStep and once at the end; when it
// answers false, or Stop is requested (looked at after every block), the pass ends there, the
// files incomplete, and false is returned. Raises
// EInOutError naming the file that failed, EEngineError "Файл S изменился во время разделения"
// when the source is shorter than Layout.SourceSize. Leaves the files open for the caller to
// finish.
bool SliceRows(TBlockFile& Source, const TRecoveryLayout& Layout,
               const std::vector<TBlockFile*>& Parts, const std::vector<TBlockFile*>& Recovery,
               std::vector<std::string>& Digests,
               const std::function<bool(std::int64_t Done)>& OnProgress = {},
               std::stop_token Stop = {});

// SliceRows over the source at SourcePath, without progress, the digests dropped: the parts and
// recovery files the slicer writes, byte for byte.
void WriteSlicedRows(const std::string& SourcePath, const TRecoveryLayout& Layout,
                     const std::vector<TBlockFile*>& Parts,
                     const std::vector<TBlockFile*>& Recovery);
