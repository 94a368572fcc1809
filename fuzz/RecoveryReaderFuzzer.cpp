// Feeds arbitrary bytes to the recovery file reader (header and checksum table). Each input is
// read twice: as it is, and "sealed", with the header's checksum and the closing checksum made
// to fit, so that the checks behind them are reached too. Besides crashes, hangs, sanitizer
// reports and reads outside the file, it stops on a file the reader accepts that breaks what
// callers rely on: a layout with a fault, an index outside 1..N, a size other than the layout's,
// a table of the wrong shape, or a header that, written again, reads differently.

#include "Crc32c.h"
#include "Errors.h"
#include "RecoveryFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Require(bool Condition, const char* What) {
    if (!Condition) {
        std::fprintf(stderr, "broken: %s\n", What);
        std::abort();
    }
}

void PutLe32(std::string& Bytes, std::size_t At, std::uint32_t Value) {
    for (int b = 0; b < 4; ++b)
        Bytes[At + b] = static_cast<char>((Value >> (8 * b)) & 0xFF);
}

// The input with both checksums recomputed over what they cover, as far as the header's part
// size places the table inside the input.
std::string Sealed(std::string Bytes) {
    if (Bytes.size() < RecoveryHeaderSize)
        return Bytes;
    PutLe32(Bytes, 60, Crc32c(Bytes.data(), 60));
    std::uint64_t partSize = 0;
    for (int b = 7; b >= 0; --b)
        partSize = (partSize << 8) | static_cast<unsigned char>(Bytes[32 + b]);
    const std::uint64_t size = Bytes.size();
    if (size < RecoveryHeaderSize + 4 || partSize > size - RecoveryHeaderSize - 4)
        return Bytes;
    const std::size_t table = RecoveryHeaderSize + partSize;
    std::uint32_t crc = Crc32c(Bytes.data(), RecoveryHeaderSize);
    crc = Crc32cExtend(crc, Bytes.data() + table, size - 4 - table);
    PutLe32(Bytes, size - 4, crc);
    return Bytes;
}

void CheckAccepted(const TRecoveryFileInfo& Info, const std::string& Bytes) {
    const TRecoveryLayout& layout = Info.Layout;
    Require(RecoveryLayoutFault(layout).empty(), "a layout with a fault");
    Require(Info.Index >= 1 && Info.Index <= layout.RecoveryCount, "an index outside 1..N");
    Require(RecoveryFileSize(layout) == static_cast<std::int64_t>(Bytes.size()),
            "a size other than the layout's");
    Require(Info.Checksums.BlocksPerRow == layout.BlocksPerRow() &&
                static_cast<std::int64_t>(Info.Checksums.Values.size()) ==
                    layout.RowCount * layout.BlocksPerRow(),
            "a table of the wrong shape");
    Require(EncodeRecoveryHeader(layout, Info.Index) == Bytes.substr(0, RecoveryHeaderSize),
            "a header that reads differently once written again");
}

void Read(const std::string& Bytes) {
    const TReadAt readAt = [&](std::int64_t Offset, char* Buffer, std::size_t Count) {
        Require(Offset >= 0 && static_cast<std::uint64_t>(Offset) <= Bytes.size() &&
                    Count <= Bytes.size() - static_cast<std::size_t>(Offset),
                "a read outside the file");
        std::memcpy(Buffer, Bytes.data() + Offset, Count);
    };
    try {
        CheckAccepted(
            ParseRecoveryFile(readAt, static_cast<std::int64_t>(Bytes.size()), "/fuzz/p.spr.rec1"),
            Bytes);
    } catch (const EEngineError&) {
    } catch (const EInOutError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string bytes(reinterpret_cast<const char*>(Data), Size);
    Read(bytes);
    Read(Sealed(bytes));
    return 0;
}
