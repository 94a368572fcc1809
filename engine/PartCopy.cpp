#include "PartCopy.h"

#include "Sha256.h"

#include <algorithm>
#include <cassert>

std::int64_t CopySourcePart(TBlockFile& Source, std::int64_t Offset, std::int64_t Length,
                            TBlockFile& Out, std::string& Digest, TLaneProgress& Progress) {
    const std::size_t blockSize = DiskBufferSize();
    char* const block = Progress.Buffer(blockSize);
    TSha256 hash;
    std::int64_t written = 0;
    while (written < Length) {
        const auto wanted = static_cast<std::size_t>(
            std::min<std::int64_t>(Length - written, static_cast<std::int64_t>(blockSize)));
        const std::size_t count = Source.ReadAt(block, wanted, Offset + written);
        assert(count <= wanted);
        hash.Update(block, count);
        Out.WriteDirect(block, count);
        written += static_cast<std::int64_t>(count);
        if (!Progress.Advance(static_cast<std::int64_t>(count)))
            return written;
        if (count < wanted)
            break; // the source ended early
    }
    Digest = hash.Final();
    Out.WritesDone();
    return written;
}
