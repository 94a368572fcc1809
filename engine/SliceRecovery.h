#pragma once
// The recovery files of a slice: coded row by row from the source while the lanes copy the
// parts (PartLanes.h), the source's blocks read a second time, from the page cache.

#include "BlockFile.h"
#include "PartLanes.h"
#include "RecoveryLayout.h"

#include <string>
#include <vector>

// Reads Source (open for reading) row by row, block r of every part in turn, and writes the
// recovery files to Recovery (N files open for writing, recovery file 1 first) through a
// TRecoveryWriter; each file is told WritesDone once complete. Digests gets the SHA-256 of each
// recovery file, recovery file 1 first. Tells Progress of every block's source bytes; when it
// answers false the pass ends there, the files incomplete, and false is returned. Raises
// EInOutError naming the file that failed, EEngineError "Файл S изменился во время разделения"
// when the source is shorter than Layout.SourceSize. Leaves the files open for the caller to
// finish.
bool WriteRecoveryFiles(TBlockFile& Source, const TRecoveryLayout& Layout,
                        const std::vector<TBlockFile*>& Recovery, std::vector<std::string>& Digests,
                        TLaneProgress& Progress);
