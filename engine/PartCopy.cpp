#include "PartCopy.h"

#include "Sha256.h"

#include <algorithm>
#include <cassert>
#include <memory>

std::int64_t CopySourcePart(TBlockFile& Source, std::int64_t Offset, std::int64_t Length,
                            TBlockFile& Out, std::string& Digest, TLaneProgress& Progress) {
    const std::size_t blockSize = DiskBufferSize();
    const auto block = std::make_unique_for_overwrite<char[]>(blockSize);
    TSha256 hash;
    std::int64_t written = 0;
    while (written < Length) {
        const auto wanted = static_cast<std::size_t>(
            std::min<std::int64_t>(Length - written, static_cast<std::int64_t>(blockSize)));
        const std::size_t count = Source.ReadAt(block.get(), wanted, Offset + written);
        assert(count <= wanted);
        hash.Update(block.get(), count);
        Out.WriteDirect(block.get(), count);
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
