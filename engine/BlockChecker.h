#pragma once
// Checking a file's blocks against the recovery data's checksum table while its bytes stream
// past, so that a pass that reads every part anyway (a verify, a join) maps the damage without
// reading anything twice.

#include "DamageMap.h"
#include "RecoveryFile.h"

#include <cstddef>
#include <cstdint>

class TBlockChecker {
public:
    // Checks file File of Map's layout (part j below k, else a recovery file's data, which
    // starts at byte RecoveryHeaderSize of it) against Checksums, marking in Map each block
    // that differs. The checksums and the map must outlive the checker.
    TBlockChecker(const TBlockChecksums& Checksums, TDamageMap& Map, int File);

    // The next Size bytes of the file (of its data, for a recovery file). Bytes past the file's
    // length in the layout (PartLength, or PartSize) are not part of any block and are ignored.
    void Add(const void* Data, std::size_t Size);
    // After the file's last byte: what the file lacks of its blocks counts as zeros (a short
    // part's padding, or a file cut short), and the remaining rows are checked.
    void End();

private:
    std::int64_t RowEnd() const;
    void EndRow();

    const TBlockChecksums& FChecksums;
    TDamageMap& FMap;
    int FFile;
    std::int64_t FLength; // the file's bytes that lie in its blocks
    std::int64_t FPosition = 0;
    std::int64_t FRow = 0;
    std::uint32_t FCrc = 0;
};
