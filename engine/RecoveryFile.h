#pragma once
// A recovery file of a project, "<project file>.rec1" ... ".recN" (docs/recovery-format.md):
//
//   header   64 bytes: magic, version, the layout, the file's own index, its CRC-32C
//   data     PartSize bytes: the file's recovery block of every row, row after row
//   table    RowCount x (k + N) CRC-32C values, row by row: every block of every part and of
//            every recovery file, so damage anywhere is found to a block
//   CRC-32C  of the header and the table together
//
// The table comes after the data so that a writer streams: it knows every header field before
// the first row and every checksum only after the last, and never seeks back. A reader finds
// the table from the header alone (its offset is 64 + PartSize). All integers little-endian.

#include "BlockFile.h"
#include "HashLanes.h"
#include "RecoveryLayout.h"
#include "Sha256.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t RecoveryHeaderSize = 64;
inline constexpr std::uint32_t RecoveryFormatVersion = 1;

// "<ProjectFileName>.rec<Index>".
std::string RecoveryFileName(const std::string& ProjectFileName, int Index);

// Where row Row's block starts in a recovery file, where the table starts, and the file's size.
std::int64_t RecoveryBlockOffset(const TRecoveryLayout& Layout, std::int64_t Row);
std::int64_t RecoveryTableOffset(const TRecoveryLayout& Layout);
std::int64_t RecoveryFileSize(const TRecoveryLayout& Layout);

// The block checksums of a project: RowCount x (k + N) values, row by row.
struct TBlockChecksums {
    std::vector<std::uint32_t> Values;
    int BlocksPerRow = 0;

    std::uint32_t At(std::int64_t Row, int Block) const {
        return Values[static_cast<std::size_t>(Row) * BlocksPerRow + Block];
    }
    std::uint32_t& At(std::int64_t Row, int Block) {
        return Values[static_cast<std::size_t>(Row) * BlocksPerRow + Block];
    }
    bool operator==(const TBlockChecksums&) const = default;
};

// What a recovery file says about itself and the project: everything but its data.
struct TRecoveryFileInfo {
    TRecoveryLayout Layout;
    int Index = 0; // 1 .. RecoveryCount
    TBlockChecksums Checksums;
};

// The 64 header bytes of recovery file Index of Layout.
std::string EncodeRecoveryHeader(const TRecoveryLayout& Layout, int Index);

// The end of a recovery file whose header is Header: the table of Checksums, then the CRC-32C of
// the header and the table together, handed to Put in pieces of a few KiB, in order.
void EncodeRecoveryTable(const std::string& Header, const TBlockChecksums& Checksums,
                         const std::function<void(const char* Data, std::size_t Size)>& Put);

// Reads Count bytes at Offset into Buffer, all of them or raises.
using TReadAt = std::function<void(std::int64_t Offset, char* Buffer, std::size_t Count)>;

// Reads and checks the header and the table of a recovery file of FileSize bytes through
// ReadAt: the magic, the version, every field against the others and against FileSize, the
// header's checksum and that of the header and table. Reads only what a checked header allows
// and allocates no more than the file holds. Raises EEngineError "Path: reason" (in Russian)
// for anything wrong; errors of ReadAt pass through.
TRecoveryFileInfo ParseRecoveryFile(const TReadAt& ReadAt, std::int64_t FileSize,
                                    const std::string& Path);

// ParseRecoveryFile over the regular file Path. Raises EInOutError naming Path when it cannot be
// opened or read (a FIFO or device is refused without waiting), EEngineError as above.
TRecoveryFileInfo ReadRecoveryFile(const std::string& Path);

// Writes one recovery file to File as a stream: the header at once, then each row's block in
// row order, then the table. Raises what File raises. Leaves the file incomplete until Finish.
class TRecoveryFileWriter {
public:
    // With Hashes, every byte written is hashed there, as stream Stream, and Digest stays
    // empty: the digest is Hashes' for that stream.
    TRecoveryFileWriter(TBlockFile& File, const TRecoveryLayout& Layout, int Index,
                        THashLanes* Hashes = nullptr, int Stream = 0);

    // Writes the next row's block: Layout.RowLength(row) bytes at Data.
    void WriteRow(const unsigned char* Data);
    // Writes the table and the closing checksum. Raises EEngineError when rows are missing or
    // Checksums has the wrong shape.
    void Finish(const TBlockChecksums& Checksums);
    // The SHA-256 of every byte written, once Finish is done: the line the project's checksum
    // file gets for this file.
    std::string Digest() const { return FDigest; }

private:
    void Put(const char* Data, std::size_t Size);

    TBlockFile& FFile;
    TRecoveryLayout FLayout;
    std::string FHeader;
    std::int64_t FRow = 0;
    std::unique_ptr<TSha256> FHash = std::make_unique<TSha256>();
    THashLanes* FHashes;
    int FStream;
    std::string FDigest;
};
