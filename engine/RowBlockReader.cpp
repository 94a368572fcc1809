/*
 * Maps a block number to a file and a row to an offset in it, opening files lazily and padding
 * short reads with zeros.
 */
#include "RowBlockReader.h"
#include "RecoveryFile.h"

#include <cstring>

TRowBlockReader::TRowBlockReader(const TRecoveryLayout& Layout, TFileNameList PartPaths,
                                 TFileNameList RecoveryPaths)
    : FLayout(Layout)
    , FPaths(std::move(PartPaths)) {
    // Recovery paths follow the parts, so with 3 parts block 4 is the second recovery file.
    FPaths.insert(FPaths.end(), RecoveryPaths.begin(), RecoveryPaths.end());
    FFiles.resize(FPaths.size());
}

TBlockFile& TRowBlockReader::Open(int Block) {
    if (!FFiles[Block])
        FFiles[Block].emplace(TBlockFile::OpenRead(FPaths[Block]));
    return *FFiles[Block];
}

std::int64_t TRowBlockReader::Read(std::int64_t Row, int Block, unsigned char* Buffer) {
    const std::int64_t length = FLayout.RowLength(Row);
    const bool part = Block < FLayout.PartsCount;
    const std::int64_t wanted = part ? FLayout.DataLength(Block, Row) : length;
    const std::int64_t offset = part ? Row * FLayout.BlockSize : RecoveryBlockOffset(FLayout, Row);
    const auto got = static_cast<std::int64_t>(
        Open(Block).ReadAt(Buffer, static_cast<std::size_t>(wanted), offset));
    // Clears the tail up to the row length, as Buffer may still hold an earlier block.
    std::memset(Buffer + got, 0, static_cast<std::size_t>(length - got));
    return got;
}
