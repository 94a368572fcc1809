#pragma once
// Reads single blocks of a project's parts and recovery files, at any row, in any order.

#include "BlockFile.h"
#include "EngineTypes.h"
#include "RecoveryLayout.h"

#include <cstdint>
#include <optional>
#include <vector>

class TRowBlockReader {
public:
    // Reads the parts PartPaths (k) and the recovery files RecoveryPaths (N) of Layout; each
    // file is opened on its first read and stays open until the reader is destroyed.
    TRowBlockReader(const TRecoveryLayout& Layout, TFileNameList PartPaths,
                    TFileNameList RecoveryPaths);

    // Reads block Block (a part below k, else a recovery file) of row Row into Buffer (at least
    // BlockSize bytes): the row's RowLength bytes, a part's bytes past its end as zeros, a
    // file shorter than its place as zeros too. Returns how many bytes came from the file.
    // Raises EInOutError naming the file when it cannot be opened or read.
    std::int64_t Read(std::int64_t Row, int Block, unsigned char* Buffer);

private:
    TBlockFile& Open(int Block);

    TRecoveryLayout FLayout;
    TFileNameList FPaths;
    std::vector<std::optional<TBlockFile>> FFiles;
};
