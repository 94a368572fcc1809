#pragma once
// Copying one part of a source into its own file: read, hashed and written block by block on
// the calling thread, so that parts copied on several lanes hash on several processors.

#include "BlockFile.h"
#include "PartLanes.h"

#include <cstdint>
#include <string>

// Copies Length bytes of Source (open for reading) from Offset into Out, from Out's start,
// in disk-buffer blocks, each written straight from the block read; Digest gets their SHA-256
// and Out is told WritesDone once every byte is written. Tells Progress of every block; when it
// answers false the copy ends after that block, Digest untouched. Returns the bytes copied:
// fewer than Length where Source ends early.
std::int64_t CopySourcePart(TBlockFile& Source, std::int64_t Offset, std::int64_t Length,
                            TBlockFile& Out, std::string& Digest, TLaneProgress& Progress);
