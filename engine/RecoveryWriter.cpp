/*
 * Encodes blocks as they arrive: AddBlock puts each part's block into the coder and its CRC into
 * the table, and the last block of a row makes EndRow write that row's recovery blocks. FRow and
 * FPart hold the position in the stream, so the caller passes no indices and must keep strictly to
 * row-major order.
 */
#include "RecoveryWriter.h"
#include "Crc32c.h"
#include "Errors.h"

#include <cstring>
#include <memory>

TRecoveryWriter::TRecoveryWriter(const TRecoveryLayout& Layout, std::vector<TBlockFile*> Outputs,
                                 THashLanes* Hashes, int FirstStream)
    : FLayout(Layout)
    , FCode(Layout.PartsCount, Layout.RecoveryCount)
    , FCoder(FCode, static_cast<std::size_t>(Layout.BlockSize)) {
    if (static_cast<int>(Outputs.size()) != Layout.RecoveryCount)
        throw EEngineError("Данные восстановления: неверное число файлов восстановления");
    FChecksums.BlocksPerRow = Layout.BlocksPerRow();
    FChecksums.Values.resize(static_cast<std::size_t>(Layout.RowCount) * Layout.BlocksPerRow());
    // One plan serves every row, since encoding always uses all the parts as sources.
    FCoder.PlanEncoding();
    for (int n = 0; n < Layout.RecoveryCount; ++n)
        FWriters.emplace_back(*Outputs[n], Layout, n + 1, Hashes, FirstStream + n);
}

void TRecoveryWriter::AddBlock(unsigned char* Block) {
    if (FRow >= FLayout.RowCount)
        throw EEngineError("Данные восстановления: лишний блок");
    const auto length = static_cast<std::size_t>(FLayout.RowLength(FRow));
    const auto data = static_cast<std::size_t>(FLayout.DataLength(FPart, FRow));
    // Without the zeros, leftover buffer bytes would enter both the CRC and the recovery blocks.
    // For a row length of 1000 with 400 bytes of data, bytes 400 to 999 are cleared.
    std::memset(Block + data, 0, length - data);
    if (FPart == 0)
        FCoder.BeginRow(length);
    FChecksums.At(FRow, FPart) = Crc32c(Block, length);
    FCoder.AddSource(FPart, Block);
    // With three parts, the third block brings FPart to 3 and closes the row; EndRow then resets
    // it to 0.
    if (++FPart == FLayout.PartsCount)
        EndRow();
}

void TRecoveryWriter::EndRow() {
    const auto length = static_cast<std::size_t>(FLayout.RowLength(FRow));
    for (int n = 0; n < FLayout.RecoveryCount; ++n) {
        FChecksums.At(FRow, FLayout.PartsCount + n) = Crc32c(FCoder.Output(n), length);
        FWriters[n].WriteRow(FCoder.Output(n));
    }
    FPart = 0;
    ++FRow;
}

void TRecoveryWriter::Finish() {
    for (TRecoveryFileWriter& writer : FWriters)
        writer.Finish(FChecksums);
}

std::vector<std::string> TRecoveryWriter::Digests() const {
    std::vector<std::string> digests;
    for (const TRecoveryFileWriter& writer : FWriters)
        if (!writer.Digest().empty())
            digests.push_back(writer.Digest());
    return digests;
}
