#pragma once
// Writing a project's recovery files row by row, from the parts' blocks in row-major order.

#include "BlockFile.h"
#include "EngineTypes.h"
#include "RecoveryCode.h"
#include "RecoveryFile.h"

#include <cstdint>
#include <vector>

// Takes the parts' blocks in row-major order (row 0 of part 0, 1 ... k - 1, then row 1 ...),
// codes them and writes each recovery file as a stream: the header at once, a row's recovery
// blocks as soon as the row is complete, the checksum table at Finish. Holds N + 1 blocks and
// writes straight from them (TBlockFile::WriteDirect), past the outputs' own buffers.
class TRecoveryWriter {
public:
    // Writes the headers to Outputs (N files, recovery file 1 first, open for writing). With
    // Hashes, recovery file n + 1 is hashed there as stream FirstStream + n, and Digests is
    // empty.
    TRecoveryWriter(const TRecoveryLayout& Layout, std::vector<TBlockFile*> Outputs,
                    THashLanes* Hashes = nullptr, int FirstStream = 0);

    // The next block: a buffer of Layout.BlockSize bytes whose first
    // Layout.DataLength(part, row) bytes are the part's; the rest of the row is set to zeros
    // here. Raises EEngineError after the last row; what an output raises passes through.
    void AddBlock(unsigned char* Block);
    // Writes the tables once every block has been added; raises EEngineError before that.
    void Finish();
    // The SHA-256 of each recovery file, recovery file 1 first, once Finish is done; none when
    // they are hashed on lanes.
    std::vector<std::string> Digests() const;

private:
    void EndRow();

    TRecoveryLayout FLayout;
    TRecoveryCode FCode;
    TRowCoder FCoder;
    std::vector<TRecoveryFileWriter> FWriters;
    TBlockChecksums FChecksums;
    std::int64_t FRow = 0;
    int FPart = 0;
};
