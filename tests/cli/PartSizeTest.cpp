/*
 * Checks how part sizes written as text become byte counts, and how a file size and a part size
 * become a number of parts. Both halves are table driven: a row holds the input and the expected
 * result, and a result of 0 means the call must throw EUsageError. Zero is free for that role
 * because a size of zero bytes is refused and a split has at least two parts. The last test reads
 * the text of a refusal.
 */
#include "PartSize.h"
#include "CliOptions.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t KiB = 1024;
constexpr std::int64_t MiB = KiB * 1024;
constexpr std::int64_t GiB = MiB * 1024;

struct TSizeText {
    const char* Name;
    const char* Text;
    std::int64_t Bytes; // 0: not a size
};

// GoogleTest builds the full test name from this, so names must be unique within the table and
// hold only letters, digits and underscores.
std::string SizeTextName(const testing::TestParamInfo<TSizeText>& Info) {
    return Info.param.Name;
}

class ParsePartSizeTest : public testing::TestWithParam<TSizeText> {};

TEST_P(ParsePartSizeTest, ReadsSizesAsSplitDoes) {
    const auto [name, text, bytes] = GetParam();
    if (bytes == 0) {
        EXPECT_THROW(ParsePartSize(text), EUsageError);
    } else {
        EXPECT_EQ(ParsePartSize(text), bytes);
    }
}

// A bare letter and the KiB form count by 1024, KB and MB by 1000: 4K is 4096, 4KB is 4000. The
// limit is INT64_MAX, 2^63 - 1, so 7E (7 * 2^60) fits and 8E (2^63) does not. The digits of
// 9007199254740993K fit by themselves, but (2^53 + 1) * 1024 does not, so the product needs its
// own check.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParsePartSizeTest,
    testing::Values(TSizeText{"Bytes", "1000", 1000}, TSizeText{"LeadingZero", "010", 10},
                    TSizeText{"K", "4K", 4 * KiB}, TSizeText{"SmallK", "4k", 4 * KiB},
                    TSizeText{"KiB", "4KiB", 4 * KiB}, TSizeText{"KB", "4KB", 4000},
                    TSizeText{"Fat32", "4095M", 4095 * MiB}, TSizeText{"MiB", "2MiB", 2 * MiB},
                    TSizeText{"MB", "2MB", 2000000}, TSizeText{"G", "3G", 3 * GiB},
                    TSizeText{"T", "1T", 1024 * GiB}, TSizeText{"LargestE", "7E", 7LL << 60},
                    TSizeText{"Largest", "9223372036854775807", INT64_MAX},
                    TSizeText{"Empty", "", 0}, TSizeText{"Zero", "0", 0},
                    TSizeText{"ZeroK", "0K", 0}, TSizeText{"Negative", "-1", 0},
                    TSizeText{"Plus", "+1", 0}, TSizeText{"Blank", " 1", 0},
                    TSizeText{"TrailingBlank", "1 ", 0}, TSizeText{"UnknownSuffix", "1X", 0},
                    TSizeText{"SuffixOnly", "K", 0}, TSizeText{"HalfBinary", "1Ki", 0},
                    TSizeText{"BytesSuffix", "1B", 0}, TSizeText{"Fraction", "1.5K", 0},
                    TSizeText{"Hex", "0x10", 0}, TSizeText{"SuffixTwice", "1KK", 0},
                    TSizeText{"TooLarge", "9223372036854775808", 0},
                    TSizeText{"TooLargeWithSuffix", "8E", 0},
                    TSizeText{"TooLargeSuffixed", "9007199254740993K", 0},
                    TSizeText{"Overflow", "99999999999999999999", 0}),
    SizeTextName);

struct TCountCase {
    const char* Name;
    std::int64_t FileSize;
    std::int64_t PartSize;
    int Parts; // 0: refused
};

std::string CountCaseName(const testing::TestParamInfo<TCountCase>& Info) {
    return Info.param.Name;
}

// Bytes in each of Parts equal parts of FileSize bytes (the last one shorter).
std::int64_t PartBytes(std::int64_t FileSize, std::int64_t Parts) {
    // Rounds up without adding to FileSize, which would overflow at INT64_MAX: 12 MiB + 1 in 4
    // parts gives 12582912 / 4 + 1 = 3145729. An empty file is handled apart because the formula
    // would give it 1 byte.
    return FileSize == 0 ? 0 : (FileSize - 1) / Parts + 1;
}

class PartsCountForSizeTest : public testing::TestWithParam<TCountCase> {};

TEST_P(PartsCountForSizeTest, IsTheSmallestThatFits) {
    const auto [name, fileSize, partSize, parts] = GetParam();
    if (parts == 0) {
        EXPECT_THROW(PartsCountForSize(fileSize, partSize), EUsageError);
        return;
    }
    ASSERT_EQ(PartsCountForSize(fileSize, partSize), parts);
    // Equal parts of the ceiling size fit, and one part fewer would not.
    EXPECT_LE(PartBytes(fileSize, parts), partSize);
    // Two is the smallest count returned, even for an empty file, so there is no smaller split to
    // compare with.
    if (parts > 2) {
        EXPECT_GT(PartBytes(fileSize, parts - 1), partSize);
    }
}

// In HugeFileHugeParts two parts hold 2 * (2^62 - 1) = 2^63 - 2 bytes, one short of the file,
// hence 3.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PartsCountForSizeTest,
    testing::Values(TCountCase{"ExactMultiple", 12 * MiB, 4 * MiB, 3},
                    TCountCase{"OneByteOver", 12 * MiB + 1, 4 * MiB, 4},
                    TCountCase{"SmallerThanSize", 1000, 4 * MiB, 2},
                    TCountCase{"EqualToSize", 4 * MiB, 4 * MiB, 2},
                    TCountCase{"EmptyFile", 0, 1, 2}, TCountCase{"OneByteFile", 1, 1, 2},
                    TCountCase{"Fat32", 10 * GiB, 4095 * MiB, 3},
                    TCountCase{"Exactly999", 999 * 1000, 1000, 999},
                    TCountCase{"OneByteOver999", 999 * 1000 + 1, 1000, 0},
                    TCountCase{"Exactly1000", 1000 * 1000, 1000, 0},
                    TCountCase{"HugeFileOneByteParts", INT64_MAX, 1, 0},
                    TCountCase{"HugeFileHugeParts", INT64_MAX, INT64_MAX / 2, 3},
                    TCountCase{"ZeroPartSize", 100, 0, 0}),
    CountCaseName);

TEST(PartsCountForSizeMessageTest, SaysHowManyPartsItWouldTake) {
    try {
        PartsCountForSize(1000 * 1000, 1000);
        // FAIL returns from the test and does not throw, so the handler below cannot swallow it.
        FAIL() << "1000 parts accepted";
    } catch (const EUsageError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("1000"), std::string::npos) << text;
        EXPECT_NE(text.find("999"), std::string::npos) << text;
    }
}

} // namespace
