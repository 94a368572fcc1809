/*
 * Compares a streamed file, row by row, with the CRC-32C table and marks differing blocks in the
 * damage map. Position, row and running checksum carry over between Add calls, so pieces may be of
 * any size. End comes last and checks the rows still open.
 */
#include "BlockChecker.h"
#include "Crc32c.h"

#include <algorithm>

namespace {

std::uint32_t ExtendWithZeros(std::uint32_t Crc, std::int64_t Count) {
    static const unsigned char zeros[4096] = {};
    while (Count > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(Count, sizeof zeros));
        Crc = Crc32cExtend(Crc, zeros, n);
        Count -= static_cast<std::int64_t>(n);
    }
    return Crc;
}

} // namespace

TBlockChecker::TBlockChecker(const TBlockChecksums& Checksums, TDamageMap& Map, int File)
    : FChecksums(Checksums)
    , FMap(Map)
    , FFile(File)
    , FLength(File < Map.Layout().PartsCount ? Map.Layout().PartLength(File)
                                             : Map.Layout().PartSize) {}

std::int64_t TBlockChecker::RowEnd() const {
    const TRecoveryLayout& layout = FMap.Layout();
    return FRow * layout.BlockSize + layout.RowLength(FRow);
}

void TBlockChecker::EndRow() {
    if (FCrc != FChecksums.At(FRow, FFile))
        FMap.MarkBad(FRow, FFile);
    FCrc = 0;
    ++FRow;
}

void TBlockChecker::Add(const void* Data, std::size_t Size) {
    const auto* bytes = static_cast<const unsigned char*>(Data);
    auto left = std::min(static_cast<std::int64_t>(Size), FLength - FPosition);
    while (left > 0) {
        const std::int64_t n = std::min(left, RowEnd() - FPosition);
        FCrc = Crc32cExtend(FCrc, bytes, static_cast<std::size_t>(n));
        bytes += n;
        left -= n;
        FPosition += n;
        // Closing a full row at once keeps the next n above zero; otherwise the loop would never
        // advance. With 100-byte rows, 250 bytes close two rows and leave 50 in FCrc.
        if (FPosition == RowEnd())
            EndRow();
    }
}

void TBlockChecker::End() {
    // The first row may be partly filled; later ones are checked as all zeros.
    while (FRow < FMap.Layout().RowCount) {
        FCrc = ExtendWithZeros(FCrc, RowEnd() - FPosition);
        FPosition = RowEnd();
        EndRow();
    }
}
