/*
 * Checks the recovery file format from both ends: the arithmetic that divides a source into parts,
 * rows and blocks, and the reader that must accept what the writer made and refuse what was
 * altered. The layout tests work on numbers alone, while the reader tests slice a small source in
 * a temporary directory, change bytes of the result and read it back. A changed header has to be
 * sealed again with its own checksum before it is written, or the reader stops at the checksum and
 * the field under test is not reached. The last tests load a whole recovery set, where a bad file
 * is left out instead of ending the load.
 */
#include "RecoveryFile.h"
#include "Crc32c.h"
#include "DamageMap.h"
#include "Errors.h"
#include "RecoveryLayout.h"
#include "RecoverySet.h"
#include "SliceRecovery.h"
#include "TestFiles.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

struct TRecoveryLayoutCase {
    const char* Name;
    int PartsCount;
    int RecoveryCount;
    std::int64_t SourceSize;
    // The expected result; the other numbers are the inputs to MakeRecoveryLayout.
    std::int64_t BlockSize;
};

void PrintTo(const TRecoveryLayoutCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class RecoveryLayoutTest : public testing::TestWithParam<TRecoveryLayoutCase> {};

// Every byte of the source lies in exactly one block, rows cover the parts, and the blocks a
// pass holds stay within the memory budget.
TEST_P(RecoveryLayoutTest, CoversTheSourceWithinTheMemoryBudget) {
    const TRecoveryLayoutCase& c = GetParam();
    const TRecoveryLayout layout = MakeRecoveryLayout(c.PartsCount, c.RecoveryCount, c.SourceSize);
    EXPECT_EQ(layout.BlockSize, c.BlockSize);
    EXPECT_EQ(RecoveryLayoutFault(layout), "");
    // PartSize is rounded up, so the parts together may overshoot the source, but by less than one
    // byte per part. Ten bytes in three parts give PartSize 4, and 12 - 10 = 2 is below 3.
    EXPECT_EQ(layout.PartSize * c.PartsCount - c.SourceSize < c.PartsCount, true);
    // A pass is counted as holding one block per recovery file and two more. With 8 recovery files
    // that is ten blocks of 626688 bytes, 6266880 in all.
    EXPECT_LE((c.RecoveryCount + 2) * layout.BlockSize, RecoveryMemoryBudget);
    EXPECT_GE(layout.RowCount * layout.BlockSize, layout.PartSize);
    // Together with the check above this makes RowCount the part size divided by the block size,
    // rounded up. A part of MiB + 1 bytes needs two rows: one full block is less than the part.
    // The floor of 1 lets an empty source have either no row or one.
    EXPECT_LT((layout.RowCount - 1) * layout.BlockSize, std::max<std::int64_t>(layout.PartSize, 1));
    // Without rows, last would be -1 and the sums below would ask for blocks that do not exist.
    if (layout.RowCount == 0)
        return;
    const std::int64_t last = layout.RowCount - 1;
    std::int64_t total = 0;
    for (int part = 0; part < c.PartsCount; ++part) {
        std::int64_t inPart = 0;
        // The middle rows are all alike; count the first, the last and the rest at once.
        inPart += layout.DataLength(part, 0);
        // With a single row the first is also the last, and adding it twice would double the part.
        // Multiplying for the middle rows keeps the 4 EiB case possible, which has over seven
        // trillion rows.
        if (last > 0)
            inPart += layout.DataLength(part, last);
        if (last > 1)
            inPart += (last - 1) * layout.DataLength(part, 1);
        EXPECT_EQ(inPart, layout.PartLength(part)) << part;
        total += inPart;
    }
    EXPECT_EQ(total, c.SourceSize);
    // Offsets and row lengths follow the rounded-up parts, not the data, so the last block may end
    // past the source. For ten bytes in three parts it starts at 8, is 4 long and ends at 12; a
    // reader of the source must take DataLength, not RowLength.
    EXPECT_EQ(layout.SourceOffset(c.PartsCount - 1, last) + layout.RowLength(last),
              layout.PartSize * c.PartsCount);
}

// The block is the part size rounded up to a multiple of 4096 until a cap takes over: 3 MiB + 7
// bytes in 247 parts make parts of 12736 bytes and blocks of 16384. That case also sits on the
// limit of 255 files (247 + 8), and the 4 EiB case on the largest source allowed.
INSTANTIATE_TEST_SUITE_P(
    Sizes, RecoveryLayoutTest,
    testing::Values(TRecoveryLayoutCase{"TenPartsOneFile", 10, 1, 1024 * MiB, MiB},
                    TRecoveryLayoutCase{"FiftyPartsEightFiles", 50, 8, 1024 * MiB, 626688},
                    TRecoveryLayoutCase{"TenBytesInThreeParts", 3, 1, 10, 4096},
                    TRecoveryLayoutCase{"ThreeBytesInFiftyParts", 50, 2, 3, 4096},
                    TRecoveryLayoutCase{"EmptySource", 2, 1, 0, 4096},
                    TRecoveryLayoutCase{"NoRecoveryFiles", 4, 0, 5 * MiB, MiB},
                    TRecoveryLayoutCase{"PartOfOneBlockAndOneByte", 2, 3, 2 * (MiB + 1), MiB},
                    TRecoveryLayoutCase{"FourExbibytesInOnePart", 1, 8, MaxRecoverySourceSize,
                                        626688},
                    TRecoveryLayoutCase{"MostPartsTheFieldHolds", 247, 8, 3 * MiB + 7, 16384}),
    [](const testing::TestParamInfo<TRecoveryLayoutCase>& Info) {
        return std::string(Info.param.Name);
    });

// These inputs lie just outside the limits accepted above, such as 248 + 8 = 256 files. Reason is
// only a piece of the message, so a short one is enough where another case has pinned the full
// wording.
TEST(RecoveryLayoutTest, RefusesWhatTheCodeCannotCover) {
    const struct {
        int PartsCount, RecoveryCount;
        std::int64_t SourceSize;
        const char* Reason;
    } cases[] = {
        {248, 8, 1000, "частей (248) и файлов восстановления (8) вместе больше 255"},
        {999, 1, 1000, "вместе больше 255"},
        {10, 9, 1000, "число файлов восстановления 9 вне пределов от 0 до 8"},
        {10, -1, 1000, "вне пределов"},
        {0, 1, 1000, "число частей 0 меньше 1"},
        {10, 1, -1, "отрицательный размер файла"},
        {10, 1, MaxRecoverySourceSize + 1, "файл больше"},
    };
    for (const auto& c : cases) {
        try {
            MakeRecoveryLayout(c.PartsCount, c.RecoveryCount, c.SourceSize);
            // Does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << c.Reason;
        } catch (const EEngineError& error) {
            // A search from the end limited to position 0 can match only at the start, so this
            // tests the prefix.
            EXPECT_EQ(std::string(error.what()).rfind("Данные восстановления невозможны: ", 0), 0u);
            EXPECT_NE(std::string(error.what()).find(c.Reason), std::string::npos) << error.what();
        }
    }
}

// The format's checksum is the common CRC-32C, whatever ISA-L's own start and end conventions.
TEST(Crc32cTest, IsTheCommonCastagnoliChecksum) {
    // This is the standard check value of CRC-32C over these nine digits.
    EXPECT_EQ(Crc32c("123456789", 9), 0xE3069283u);
    // A finished checksum can be carried on with more bytes as it is, which lets data be summed in
    // pieces. No bytes at all give 0, even with a null pointer.
    EXPECT_EQ(Crc32cExtend(Crc32c("1234", 4), "56789", 5), 0xE3069283u);
    EXPECT_EQ(Crc32c(nullptr, 0), 0u);
}

// One small recovery file as the writer makes it: two parts of 9000 bytes, one recovery file.
std::string WrittenRecoveryFile(const TTempDir& Dir) {
    // 18000 bytes in two parts make one row of 9000, so the recovery file holds a single block. It
    // stays in Dir after its bytes are returned, and callers rely on that to read it by name.
    WriteFile(Dir / "source", Pattern(18000));
    const TRecoveryLayout layout = MakeRecoveryLayout(2, 1, 18000);
    WriteSlicedRows(Dir / "source", layout, {Dir / "p1", Dir / "p2"}, {Dir / "r.spr.rec1"});
    return ReadFile(Dir / "r.spr.rec1");
}

// Overwrites Width bytes in place, lowest byte first: 255 in four bytes becomes FF 00 00 00. The
// string must already reach At + Width, and Width may be at most 8, or the shift would exceed the
// value's 64 bits.
void PutLe(std::string& Bytes, std::size_t At, std::uint64_t Value, int Width) {
    for (int b = 0; b < Width; ++b)
        Bytes[At + b] = static_cast<char>((Value >> (8 * b)) & 0xFF);
}

// The header is 64 bytes, the last four being the checksum of the 60 before them. Call this after
// the last change to a field.
void SealHeader(std::string& Bytes) {
    PutLe(Bytes, 60, Crc32c(Bytes.data(), 60), 4);
}

struct TMangleCase {
    const char* Name;
    std::function<void(std::string&)> Mangle;
    // The whole message after the path and colon, compared exactly, so a change of wording in the
    // reader must be made here too.
    const char* Reason;
};

void PrintTo(const TMangleCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class RecoveryFileReaderTest : public testing::TestWithParam<TMangleCase> {};

// Through the real file: the error names it and says what is wrong.
TEST_P(RecoveryFileReaderTest, RefusesWithTheFileAndTheReason) {
    TTempDir dir;
    std::string bytes = WrittenRecoveryFile(dir);
    GetParam().Mangle(bytes);
    const std::string path = dir / "r.spr.rec1";
    WriteFile(path, bytes);
    try {
        ReadRecoveryFile(path);
        FAIL() << "accepted";
    } catch (const EEngineError& error) {
        EXPECT_EQ(std::string(error.what()), path + ": " + GetParam().Reason);
    }
}

// The untouched file has 64 header bytes, a 9000-byte block, three 4-byte checksums and a 4-byte
// closing checksum, 9080 in all. OtherMagic and HeaderByteChanged are left unsealed on purpose:
// the first shows that the magic is judged before the header checksum, the second that the
// checksum is judged at all.
INSTANTIATE_TEST_SUITE_P(
    Mangled, RecoveryFileReaderTest,
    testing::Values(
        TMangleCase{"Empty", [](std::string& B) { B.clear(); },
                    "файл восстановления слишком короткий"},
        TMangleCase{"CutInTheHeader", [](std::string& B) { B.resize(63); },
                    "файл восстановления слишком короткий"},
        TMangleCase{"OtherMagic", [](std::string& B) { B[0] = 'X'; }, "это не файл восстановления"},
        TMangleCase{"NewerVersion",
                    [](std::string& B) {
                        PutLe(B, 8, 2, 4);
                        SealHeader(B);
                    },
                    "версия формата файла восстановления 2 не поддерживается"},
        TMangleCase{"HeaderByteChanged", [](std::string& B) { B[33] ^= 1; },
                    "заголовок файла восстановления повреждён"},
        TMangleCase{"UnknownFlags",
                    [](std::string& B) {
                        PutLe(B, 12, 1, 4);
                        SealHeader(B);
                    },
                    "файл восстановления с неизвестными признаками"},
        TMangleCase{"IndexZero",
                    [](std::string& B) {
                        PutLe(B, 24, 0, 4);
                        SealHeader(B);
                    },
                    "недопустимый номер файла восстановления 0"},
        TMangleCase{"IndexPastTheCount",
                    [](std::string& B) {
                        // File numbers start at 1 and this set has one recovery file, so 0 and 2
                        // are the nearest wrong values on either side.
                        PutLe(B, 24, 2, 4);
                        SealHeader(B);
                    },
                    "недопустимый номер файла восстановления 2"},
        TMangleCase{"MorePartsThanTheField",
                    [](std::string& B) {
                        PutLe(B, 16, 255, 4);
                        SealHeader(B);
                    },
                    "недопустимый заголовок файла восстановления: частей (255) и файлов "
                    "восстановления (1) вместе больше 255: столько данные восстановления не "
                    "охватывают"},
        TMangleCase{"HugeCount",
                    [](std::string& B) {
                        // As a signed 32-bit number this would be -1. It is refused as a value
                        // before the layout rules are applied, hence a message without a layout
                        // reason.
                        PutLe(B, 20, 0xFFFFFFFFu, 4);
                        SealHeader(B);
                    },
                    "недопустимые значения в заголовке файла восстановления"},
        TMangleCase{"HugeRowCount",
                    [](std::string& B) {
                        PutLe(B, 48, ~std::uint64_t{0}, 8);
                        SealHeader(B);
                    },
                    "недопустимые значения в заголовке файла восстановления"},
        TMangleCase{"RowCountOffByOne",
                    [](std::string& B) {
                        PutLe(B, 48, 2, 8);
                        SealHeader(B);
                    },
                    "недопустимый заголовок файла восстановления: число строк 2 не "
                    "соответствует размеру части и блока"},
        TMangleCase{"BlockSizeNotAligned",
                    [](std::string& B) {
                        PutLe(B, 28, 5000, 4);
                        SealHeader(B);
                    },
                    "недопустимый заголовок файла восстановления: недопустимый размер блока 5000"},
        TMangleCase{"PartSizeAtTheLimit",
                    [](std::string& B) {
                        // The largest signed 64-bit value still passes as a number, but doubling
                        // it for two parts would overflow, so the size limit has to catch it
                        // first.
                        PutLe(B, 32, 0x7FFFFFFFFFFFFFFFu, 8);
                        PutLe(B, 40, 0x7FFFFFFFFFFFFFFFu, 8);
                        SealHeader(B);
                    },
                    "недопустимый заголовок файла восстановления: файл больше 4611686018427387904 "
                    "байт"},
        TMangleCase{"OneByteLonger", [](std::string& B) { B += 'x'; },
                    "размер файла восстановления 9081 байт, а должен быть 9080"},
        TMangleCase{"CutInTheTable", [](std::string& B) { B.resize(B.size() - 5); },
                    "размер файла восстановления 9075 байт, а должен быть 9080"},
        TMangleCase{"TableEntryChanged", [](std::string& B) { B[64 + 9000 + 2] ^= 1; },
                    "таблица контрольных сумм файла восстановления повреждена"},
        TMangleCase{"ClosingChecksumChanged", [](std::string& B) { B.back() ^= 1; },
                    "таблица контрольных сумм файла восстановления повреждена"}),
    [](const testing::TestParamInfo<TMangleCase>& Info) { return std::string(Info.param.Name); });

TEST(RecoveryFileReaderTest, ReadsWhatTheWriterWrote) {
    TTempDir dir;
    WrittenRecoveryFile(dir);
    const TRecoveryFileInfo info = ReadRecoveryFile(dir / "r.spr.rec1");
    EXPECT_EQ(info.Layout, MakeRecoveryLayout(2, 1, 18000));
    EXPECT_EQ(info.Index, 1);
    // Row 0, file 0 is the first part's only block. This relies on Pattern(9000) being the start
    // of Pattern(18000).
    EXPECT_EQ(info.Checksums.At(0, 0), Crc32c(Pattern(9000).data(), 9000));
    EXPECT_EQ(fs::file_size(dir / "r.spr.rec1"), 64u + 9000 + 3 * 4 + 4);
}

TEST(RecoveryFileReaderTest, RefusesAFifoWithoutWaiting) {
    TTempDir dir;
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here, so a reader that waited would hang the test.
    ASSERT_EQ(::mkfifo((dir / "p.spr.rec1").c_str(), 0600), 0);
    EXPECT_THROW(ReadRecoveryFile(dir / "p.spr.rec1"), EInOutError);
    // The same file that makes ReadRecoveryFile throw only leaves the set not found.
    const TRecoverySet set = LoadRecoverySet(dir / "p.spr", 2, 18000);
    EXPECT_FALSE(set.Found);
}

// A recovery file of another project with the same geometry is not used, and says why.
TEST(RecoverySetTest, LeavesOutARecoveryFileOfAnotherProject) {
    TTempDir dir, other;
    const TRecoveryLayout layout = MakeRecoveryLayout(2, 2, 18000);
    const auto slice = [&](const TTempDir& Dir, const std::string& Source) {
        WriteFile(Dir / "source", Source);
        WriteSlicedRows(Dir / "source", layout,
                        {Dir / "p(part 1 of 2 ).spt", Dir / "p(part 2 of 2 ).spt"},
                        {Dir / "p.spr.rec1", Dir / "p.spr.rec2"});
    };
    slice(dir, Pattern(18000));
    slice(other, std::string(18000, 'x'));
    // Both projects must be sliced first, since this replaces the second recovery file already in
    // dir. The stranger is intact and its header fits, so only its contents can give it away.
    fs::copy_file(other / "p.spr.rec2", dir / "p.spr.rec2", fs::copy_options::overwrite_existing);

    const TRecoverySet set = LoadRecoverySet(dir / "p.spr", 2, 18000);
    ASSERT_TRUE(set.Found);
    // Usable and Faults count recovery files from 0, so index 1 is the file ending in rec2.
    EXPECT_TRUE(set.Usable(0));
    EXPECT_EQ(set.Faults[1], dir / "p.spr.rec2" + ": файл восстановления не от этого проекта");
    // The result is empty only when a progress handler stops the pass; none is given here, so it
    // can be dereferenced.
    const TDamageMap map =
        *MapDamage(set, {dir / "p(part 1 of 2 ).spt", dir / "p(part 2 of 2 ).spt"});
    EXPECT_EQ(map.State(0), TFileDamage::Sound);
    EXPECT_EQ(map.State(1), TFileDamage::Sound);
    // The map numbers the parts first and then the recovery files, so with two parts file 3 is the
    // second recovery file. Its loss costs one block per row, which two recovery files can cover.
    EXPECT_EQ(map.State(3), TFileDamage::Damaged);
    EXPECT_TRUE(map.Repairable());
    // One more source byte raises the part size from 9000 to 9001, so neither file matches the
    // geometry asked for.
    EXPECT_FALSE(LoadRecoverySet(dir / "p.spr", 2, 18001).Found);
}

} // namespace
