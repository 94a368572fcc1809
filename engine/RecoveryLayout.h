#pragma once
// The geometry of a project's recovery data, shared by the writer, the reader and the
// rebuild.
//
// The parts are laid side by side as the columns of a matrix of blocks: row r of part i is the
// part's bytes [r * BlockSize, (r + 1) * BlockSize). Every part counts as PartSize bytes long:
// a part that is shorter (the last one, or parts beyond the end of a small source) counts as
// followed by zero bytes. A row of the k parts is coded into the same row of the N recovery
// files; the last row is shorter when PartSize is not a multiple of BlockSize, and a recovery
// file holds exactly PartSize bytes of recovery data.

#include <cstdint>
#include <string>

// A project has 0 (none) to this many recovery files.
inline constexpr int MaxRecoveryCount = 8;
// Parts plus recovery files of one project: the code's field, GF(2^8), has 256 elements and the
// Cauchy matrix needs a distinct one for every block of a row.
inline constexpr int MaxRecoveryBlocksPerRow = 255;
// Blocks are at most this long, and a multiple of RecoveryBlockAlign.
inline constexpr std::int64_t MaxRecoveryBlockSize = 1 << 20;
inline constexpr std::int64_t RecoveryBlockAlign = 4096;
// What the blocks a row-major pass holds at one time may take together: the N recovery blocks
// being coded, the block in hand and one more. It leaves room within the command-line
// program's 16 MiB for the rest of a run; readers take the block size from the files.
inline constexpr std::int64_t RecoveryMemoryBudget = 6 << 20;
// Sources up to this size (4 EiB) have recovery data: every offset and length the layout gives
// then fits in std::int64_t with room to spare.
inline constexpr std::int64_t MaxRecoverySourceSize = std::int64_t{1} << 62;

struct TRecoveryLayout {
    int PartsCount = 0;    // k, the parts of the project
    int RecoveryCount = 0; // N, the recovery files
    std::int64_t SourceSize = 0;
    std::int64_t PartSize = 0;  // ceiling of SourceSize / PartsCount, as the slicer cuts
    std::int64_t BlockSize = 0; // RecoveryBlockAlign .. MaxRecoveryBlockSize, a multiple of it
    std::int64_t RowCount = 0;  // ceiling of PartSize / BlockSize

    // k + N: the blocks of one row; block j < k is part j, block k + n is recovery file n + 1.
    int BlocksPerRow() const { return PartsCount + RecoveryCount; }
    // The bytes of row Row in every block of it: BlockSize, less in the last row.
    std::int64_t RowLength(std::int64_t Row) const;
    // The bytes part Part (0-based) really holds: PartSize, less for the last non-empty part,
    // 0 for parts beyond the end of the source.
    std::int64_t PartLength(int Part) const;
    // The bytes of part Part inside row Row (0 .. RowLength); the rest of the row counts as zeros.
    std::int64_t DataLength(int Part, std::int64_t Row) const;
    // Where block Row of part Part starts in the source.
    std::int64_t SourceOffset(int Part, std::int64_t Row) const;

    bool operator==(const TRecoveryLayout&) const = default;
};

// The layout for PartsCount parts of a SourceSize-byte source with RecoveryCount recovery
// files; the block size is the largest allowed that keeps RecoveryCount + 2 blocks within
// RecoveryMemoryBudget and is no larger than the part (rounded up to RecoveryBlockAlign).
// Raises EEngineError, in Russian, when RecoveryCount is outside 0..MaxRecoveryCount, when
// PartsCount is below 1, when the parts and recovery files are together more than
// MaxRecoveryBlocksPerRow, or when SourceSize is negative or over MaxRecoverySourceSize.
// Touches no file.
TRecoveryLayout MakeRecoveryLayout(int PartsCount, int RecoveryCount, std::int64_t SourceSize);

// What is wrong with a layout read from a file, in Russian (empty when nothing): the counts and
// the block size outside their ranges, or a part size or row count that does not follow from
// the others, a source size outside 0..MaxRecoverySourceSize.
std::string RecoveryLayoutFault(const TRecoveryLayout& Layout);
