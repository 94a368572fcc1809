/*
 * Writes recovery files as a stream and reads their header and checksum table back. One CRC runs
 * through both directions: it starts over the 64 header bytes and is extended over the table chunk
 * by chunk, so encoder and parser must agree on every offset and on the byte order. The parser
 * goes from the header to the exact file size it implies, then to the table, and leaves the data
 * blocks unread. The writer sends the header on construction, then needs exactly RowCount rows
 * before Finish, and everything it writes passes through Put.
 */
#include "RecoveryFile.h"
#include "Crc32c.h"
#include "Errors.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr char Magic[8] = {'T', 'F', 'S', 'R', 'E', 'C', '\r', '\n'};
// The header's checksum covers bytes 0 to 59 and is stored in bytes 60 to 63.
constexpr std::size_t HeaderCrcOffset = 60;
// A multiple of 4, so no checksum is split between two chunks; one chunk holds 16384 of them.
constexpr std::size_t TableChunk = 1 << 16; // bytes of table encoded or decoded at a time

// Shifting makes the result independent of the machine's byte order: 0x0102 with Width 4 is stored
// as 02 01 00 00.
void PutLe(char* At, std::uint64_t Value, int Width) {
    for (int b = 0; b < Width; ++b)
        At[b] = static_cast<char>((Value >> (8 * b)) & 0xFF);
}

std::uint64_t GetLe(const char* At, int Width) {
    std::uint64_t value = 0;
    // Starts at the highest byte. The cast to unsigned char matters: where char is signed, a byte
    // of 0x80 or more would sign-extend and set all the higher bits of the value.
    for (int b = Width - 1; b >= 0; --b)
        value = (value << 8) | static_cast<unsigned char>(At[b]);
    return value;
}

std::int64_t TableBytes(const TRecoveryLayout& Layout) {
    return Layout.RowCount * Layout.BlocksPerRow() * 4;
}

[[noreturn]] void Refuse(const std::string& Path, const std::string& Reason) {
    throw EEngineError(Path + ": " + Reason);
}

// The header's fields; raises for anything that cannot be a header of this format.
TRecoveryFileInfo DecodeHeader(const char* Header, const std::string& Path) {
    // Magic and version are tested before the checksum, so a foreign file or another version is
    // reported as such and not as a damaged header.
    if (std::memcmp(Header, Magic, sizeof Magic) != 0)
        Refuse(Path, "это не файл восстановления");
    const std::uint64_t version = GetLe(Header + 8, 4);
    if (version != RecoveryFormatVersion)
        Refuse(Path, "версия формата файла восстановления " + std::to_string(version) +
                         " не поддерживается");
    if (Crc32c(Header, HeaderCrcOffset) != GetLe(Header + HeaderCrcOffset, 4))
        Refuse(Path, "заголовок файла восстановления повреждён");
    // EncodeRecoveryHeader leaves bytes 12 to 15 and 56 to 59 zero; a header that uses them is
    // refused, not half understood.
    if (GetLe(Header + 12, 4) != 0 || GetLe(Header + 56, 4) != 0)
        Refuse(Path, "файл восстановления с неизвестными признаками");
    const std::uint64_t counts[4] = {GetLe(Header + 16, 4), GetLe(Header + 20, 4),
                                     GetLe(Header + 24, 4), GetLe(Header + 28, 4)};
    const std::uint64_t sizes[3] = {GetLe(Header + 32, 8), GetLe(Header + 40, 8),
                                    GetLe(Header + 48, 8)};
    // The ranges are checked before the casts to signed types: a count of 0xFFFFFFFF would
    // otherwise turn into -1.
    const auto intMax = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    const auto sizeMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (std::any_of(std::begin(counts), std::end(counts), [&](auto v) { return v > intMax; }) ||
        std::any_of(std::begin(sizes), std::end(sizes), [&](auto v) { return v > sizeMax; }))
        Refuse(Path, "недопустимые значения в заголовке файла восстановления");
    TRecoveryFileInfo info;
    info.Layout.PartsCount = static_cast<int>(counts[0]);
    info.Layout.RecoveryCount = static_cast<int>(counts[1]);
    info.Index = static_cast<int>(counts[2]);
    info.Layout.BlockSize = static_cast<std::int64_t>(counts[3]);
    info.Layout.PartSize = static_cast<std::int64_t>(sizes[0]);
    info.Layout.SourceSize = static_cast<std::int64_t>(sizes[1]);
    info.Layout.RowCount = static_cast<std::int64_t>(sizes[2]);
    // A matching checksum does not prove that the fields agree with each other. This must pass
    // before the file size and the table size are computed from them.
    const std::string fault = RecoveryLayoutFault(info.Layout);
    if (!fault.empty())
        Refuse(Path, "недопустимый заголовок файла восстановления: " + fault);
    // Indices start at 1, so a header with a RecoveryCount of 0 is refused here whatever its
    // index.
    if (info.Index < 1 || info.Index > info.Layout.RecoveryCount)
        Refuse(Path, "недопустимый номер файла восстановления " + std::to_string(info.Index));
    return info;
}

} // namespace

std::string RecoveryFileName(const std::string& ProjectFileName, int Index) {
    return ProjectFileName + ".rec" + std::to_string(Index);
}

std::int64_t RecoveryBlockOffset(const TRecoveryLayout& Layout, std::int64_t Row) {
    // Every row before the last is a full block, so multiplying is enough: with 4096-byte blocks,
    // row 2 starts at 64 + 8192 = 8256.
    return static_cast<std::int64_t>(RecoveryHeaderSize) + Row * Layout.BlockSize;
}

std::int64_t RecoveryTableOffset(const TRecoveryLayout& Layout) {
    return static_cast<std::int64_t>(RecoveryHeaderSize) + Layout.PartSize;
}

std::int64_t RecoveryFileSize(const TRecoveryLayout& Layout) {
    // The last 4 bytes are the closing CRC. With PartSize 10000 and 3 rows of 5 blocks the file
    // has 64 + 10000 + 60 + 4 = 10128 bytes.
    return RecoveryTableOffset(Layout) + TableBytes(Layout) + 4;
}

std::string EncodeRecoveryHeader(const TRecoveryLayout& Layout, int Index) {
    // The zero fill also supplies the two unused fields that DecodeHeader requires to be zero.
    std::string header(RecoveryHeaderSize, '\0');
    char* at = header.data();
    std::memcpy(at, Magic, sizeof Magic);
    PutLe(at + 8, RecoveryFormatVersion, 4);
    PutLe(at + 16, static_cast<std::uint64_t>(Layout.PartsCount), 4);
    PutLe(at + 20, static_cast<std::uint64_t>(Layout.RecoveryCount), 4);
    PutLe(at + 24, static_cast<std::uint64_t>(Index), 4);
    PutLe(at + 28, static_cast<std::uint64_t>(Layout.BlockSize), 4);
    PutLe(at + 32, static_cast<std::uint64_t>(Layout.PartSize), 8);
    PutLe(at + 40, static_cast<std::uint64_t>(Layout.SourceSize), 8);
    PutLe(at + 48, static_cast<std::uint64_t>(Layout.RowCount), 8);
    // Comes last because it covers all the fields stored above.
    PutLe(at + HeaderCrcOffset, Crc32c(at, HeaderCrcOffset), 4);
    return header;
}

TRecoveryFileInfo ParseRecoveryFile(const TReadAt& ReadAt, std::int64_t FileSize,
                                    const std::string& Path) {
    if (FileSize < static_cast<std::int64_t>(RecoveryHeaderSize))
        Refuse(Path, "файл восстановления слишком короткий");
    char header[RecoveryHeaderSize];
    ReadAt(0, header, sizeof header);
    TRecoveryFileInfo info = DecodeHeader(header, Path);
    const std::int64_t expected = RecoveryFileSize(info.Layout);
    // The size must match exactly, so both a truncated file and one with extra bytes at the end
    // are refused.
    if (FileSize != expected)
        Refuse(Path, "размер файла восстановления " + std::to_string(FileSize) +
                         " байт, а должен быть " + std::to_string(expected));
    // The table lies within the file, whose size is checked: so is what is allocated here.
    info.Checksums.BlocksPerRow = info.Layout.BlocksPerRow();
    info.Checksums.Values.resize(static_cast<std::size_t>(TableBytes(info.Layout) / 4));
    // Starting from the whole header, its own checksum included, ties the table to it: a table
    // taken from a file with a different header fails the final comparison.
    std::uint32_t crc = Crc32c(header, sizeof header);
    std::vector<char> chunk(TableChunk);
    const std::int64_t offset = RecoveryTableOffset(info.Layout);
    // The last chunk may be shorter. With no rows the loop is skipped and the closing CRC is that
    // of the header alone.
    for (std::size_t done = 0; done < info.Checksums.Values.size();) {
        const std::size_t count = std::min(TableChunk / 4, info.Checksums.Values.size() - done);
        ReadAt(offset + static_cast<std::int64_t>(done) * 4, chunk.data(), count * 4);
        crc = Crc32cExtend(crc, chunk.data(), count * 4);
        for (std::size_t i = 0; i < count; ++i)
            info.Checksums.Values[done + i] = static_cast<std::uint32_t>(GetLe(&chunk[i * 4], 4));
        done += count;
    }
    char stored[4];
    ReadAt(expected - 4, stored, sizeof stored);
    if (GetLe(stored, 4) != crc)
        Refuse(Path, "таблица контрольных сумм файла восстановления повреждена");
    return info;
}

TRecoveryFileInfo ReadRecoveryFile(const std::string& Path) {
    TBlockFile file = TBlockFile::OpenRead(Path);
    const TReadAt readAt = [&](std::int64_t Offset, char* Buffer, std::size_t Count) {
        // ParseRecoveryFile gets no byte count back, so a file that shrank after it was opened has
        // to be reported by an exception.
        if (file.ReadAt(Buffer, Count, Offset) != Count)
            throw EInOutError(Path, "файл оказался короче, чем при открытии");
    };
    return ParseRecoveryFile(readAt, file.Stamp().Size, Path);
}

void EncodeRecoveryTable(const std::string& Header, const TBlockChecksums& Checksums,
                         const std::function<void(const char* Data, std::size_t Size)>& Put) {
    std::uint32_t crc = Crc32c(Header.data(), Header.size());
    std::vector<char> chunk(TableChunk);
    // The same buffer is refilled for each piece, so Put must be done with the bytes when it
    // returns.
    for (std::size_t done = 0; done < Checksums.Values.size();) {
        const std::size_t count = std::min(TableChunk / 4, Checksums.Values.size() - done);
        for (std::size_t i = 0; i < count; ++i)
            PutLe(&chunk[i * 4], Checksums.Values[done + i], 4);
        crc = Crc32cExtend(crc, chunk.data(), count * 4);
        Put(chunk.data(), count * 4);
        done += count;
    }
    char closing[4];
    PutLe(closing, crc, 4);
    Put(closing, sizeof closing);
}

// FHeader is kept because Finish starts the table's CRC from it. File and Hashes are held by
// reference and pointer and must outlive the writer.
TRecoveryFileWriter::TRecoveryFileWriter(TBlockFile& File, const TRecoveryLayout& Layout, int Index,
                                         THashLanes* Hashes, int Stream)
    : FFile(File)
    , FLayout(Layout)
    , FHeader(EncodeRecoveryHeader(Layout, Index))
    , FHashes(Hashes)
    , FStream(Stream) {
    // Straight from the caller's buffers, past the file's own: a pass with many files open
    // keeps no disk buffer of each in memory.
    Put(FHeader.data(), FHeader.size());
}

// The hash and the file get the same bytes in the same order, which is what makes the digest that
// of the finished file.
void TRecoveryFileWriter::Put(const char* Data, std::size_t Size) {
    if (FHashes)
        FHashes->Update(FStream, Data, Size);
    else
        FHash->Update(Data, Size);
    FFile.WriteDirect(Data, Size);
}

void TRecoveryFileWriter::WriteRow(const unsigned char* Data) {
    if (FRow >= FLayout.RowCount)
        throw EEngineError("Данные восстановления: лишняя строка");
    // The last row is cut to its real length, so the rows add up to PartSize: 10000 bytes in
    // 4096-byte blocks are written as 4096, 4096 and 1808.
    Put(reinterpret_cast<const char*>(Data), static_cast<std::size_t>(FLayout.RowLength(FRow)));
    ++FRow;
}

void TRecoveryFileWriter::Finish(const TBlockChecksums& Checksums) {
    // Checked before anything is written: the table's offset and size follow from the header, so a
    // missing row or a table of another shape would make the file unreadable.
    if (FRow != FLayout.RowCount || Checksums.BlocksPerRow != FLayout.BlocksPerRow() ||
        static_cast<std::int64_t>(Checksums.Values.size()) * 4 != TableBytes(FLayout))
        throw EEngineError("Данные восстановления: файл восстановления не дописан");
    EncodeRecoveryTable(FHeader, Checksums,
                        [this](const char* Data, std::size_t Size) { Put(Data, Size); });
    // Taken only now, so that the digest includes the table and the closing CRC.
    if (!FHashes)
        FDigest = FHash->Final();
}
