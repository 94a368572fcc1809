#pragma once
// Copying one part between a source and its place: the kernel moves the bytes on a copier's
// thread (CopyQueue.h) while the calling thread reads back each block copied and hashes it, so
// that parts copied on several lanes hash on several processors and every digest is of the bytes
// as the file written holds them.

#include "BlockFile.h"
#include "CopyQueue.h"
#include "PartLanes.h"
#include "Sha256.h"

#include <cstdint>
#include <string>

// What CopyAndHash did: the bytes copied and hashed, and whether it was told to stop.
struct TCopiedPart {
    std::int64_t Copied = 0;
    bool Stopped = false;
};

// Copies Length bytes of Source (open for reading) from From to Offset of Target through
// Copies, a few copies ahead, and adds every byte to Hash as Target holds it once copied, read
// back in disk-buffer blocks into the lane's buffer; tells Progress of every block. Ends early
// where Source ends (fewer bytes Copied than Length) or after the block for which Progress
// answers false (Stopped). Returns once no copy it asked for is left queued or running.
TCopiedPart CopyAndHash(TCopyQueue& Copies, TBlockFile& Source, std::int64_t From,
                        std::int64_t Length, TBlockFile& Target, std::int64_t Offset, TSha256& Hash,
                        TLaneProgress& Progress);

// Copies Length bytes of Source (open for reading) from Offset into Out (which sends its bytes to
// the disk in the background), from Out's start, on the lane's copier; Digest gets their
// SHA-256 and Out is told WritesDone once every byte is written. Tells Progress of every block;
// when it answers false the copy ends after that block, Digest untouched. Returns the bytes
// copied: fewer than Length where Source ends early.
std::int64_t CopySourcePart(TBlockFile& Source, std::int64_t Offset, std::int64_t Length,
                            TBlockFile& Out, std::string& Digest, TLaneProgress& Progress);
