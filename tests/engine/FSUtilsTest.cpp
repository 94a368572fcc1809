/*
 * Checks the conversions between byte counts and the text a user reads or types, the size lookup
 * by file name, and the choice of a parts count for a size limit. Tables cover the points where
 * the display format or its rounding changes, and typed sizes in Latin and Cyrillic units. The
 * locale test switches a process-wide setting and must switch it back before it ends.
 */
#include "FSUtils.h"
#include "TestFiles.h"

#include <clocale>
#include <gtest/gtest.h>
#include <optional>

namespace {

struct TSizeTextCase {
    const char* Name;
    std::int64_t Size;
    const char* Text;
};

class FileSizeToStrTest : public testing::TestWithParam<TSizeTextCase> {};

TEST_P(FileSizeToStrTest, GivesTheDisplayText) {
    EXPECT_EQ(FileSizeToStr(GetParam().Size), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FileSizeToStrTest,
    testing::Values(TSizeTextCase{"Zero", 0, "0 bytes"},
                    TSizeTextCase{"LastByteCount", 1023, "1023 bytes"},
                    TSizeTextCase{"OneKilobyte", 1024, "1.00 KB"},
                    TSizeTextCase{"HalfUpOnATie", 1152, "1.13 KB"},
                    TSizeTextCase{"OneAndAHalf", 1536, "1.50 KB"},
                    TSizeTextCase{"Exactly100KB", 100 * 1024, "100.00 KB"},
                    TSizeTextCase{"JustOver100KB", 100 * 1024 + 1, "100 KB (0.10 MB)"},
                    TSizeTextCase{"TieGoesToEvenDown", 102 * 1024 + 512, "102 KB (0.10 MB)"},
                    TSizeTextCase{"TieGoesToEvenUp", 103 * 1024 + 512, "104 KB (0.10 MB)"},
                    TSizeTextCase{"Megabytes", 3540 * 1024, "3540 KB (3.46 MB)"},
                    TSizeTextCase{"OverFourGigabytes", 5LL * 1024 * 1024 * 1024,
                                  "5242880 KB (5120.00 MB)"},
                    TSizeTextCase{"Negative", -1, "-1 bytes"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FileSizeToStr, UsesTheLocaleDecimalSeparator) {
    if (!std::setlocale(LC_ALL, "ru_RU.UTF-8"))
        GTEST_SKIP() << "the ru_RU.UTF-8 locale is not installed (scripts/bootstrap.sh makes it)";
    const std::string kb = FileSizeToStr(1536);
    const std::string mb = FileSizeToStr(3540 * 1024);
    // The locale goes back before the comparisons, so that later tests in this process see the
    // point as separator.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(kb, "1,50 KB");
    EXPECT_EQ(mb, "3540 KB (3,46 MB)");
}

TEST(FileSizeByName, GivesTheSizeOrMinusOne) {
    TTempDir dir;
    WriteFile(dir / "ten", Pattern(10));
    EXPECT_EQ(FileSizeByName(dir / "ten"), 10);
    EXPECT_EQ(FileSizeByName(dir / "missing"), -1);
}

} // namespace

namespace {

struct TTypedSizeCase {
    const char* Text;
    // Empty when the text must be rejected.
    std::optional<std::int64_t> Bytes;
};

class TypedSizeTest : public testing::TestWithParam<TTypedSizeCase> {};

TEST_P(TypedSizeTest, ReadsTheBytes) {
    EXPECT_EQ(ParseSizeText(GetParam().Text), GetParam().Bytes) << GetParam().Text;
}

// Units are binary and the fraction may follow a comma or a point: 1,5 ГБ is 1.5 * 2^30 = 3 *
// 2^29. Zero, half a byte, a missing number and an unknown unit are rejected. So is 99999999 ТБ,
// about 1.1 * 10^20 bytes, which does not fit in 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Texts, TypedSizeTest,
    testing::Values(TTypedSizeCase{"1000", 1000}, TTypedSizeCase{" 25 bytes ", 25},
                    TTypedSizeCase{"4095M", 4095LL << 20}, TTypedSizeCase{"4095 МБ", 4095LL << 20},
                    TTypedSizeCase{"700мб", 700LL << 20}, TTypedSizeCase{"1,5 ГБ", 3LL << 29},
                    TTypedSizeCase{"1.5g", 3LL << 29}, TTypedSizeCase{"2 KiB", 2048},
                    TTypedSizeCase{"1 Т", 1LL << 40}, TTypedSizeCase{"0,5 б", std::nullopt},
                    TTypedSizeCase{"0", std::nullopt}, TTypedSizeCase{"", std::nullopt},
                    TTypedSizeCase{"МБ", std::nullopt}, TTypedSizeCase{"12 штук", std::nullopt},
                    TTypedSizeCase{"1.2.3", std::nullopt},
                    TTypedSizeCase{"99999999 ТБ", std::nullopt}));

TEST(PartsCountToFit, TheSmallestCountWhosePartsFit) {
    // The largest file FAT32 can hold, one byte short of 4 GiB.
    const std::int64_t fat32 = (4LL << 30) - 1;
    // Two is the least count given, even for an empty file. Three full parts fit exactly, and one
    // byte more needs a fourth.
    EXPECT_EQ(PartsCountToFit(0, fat32), 2);
    EXPECT_EQ(PartsCountToFit(100, fat32), 2);
    EXPECT_EQ(PartsCountToFit(3 * fat32, fat32), 3);
    EXPECT_EQ(PartsCountToFit(3 * fat32 + 1, fat32), 4);
    EXPECT_EQ(PartsCountToFit(51 * 25'000'000LL, 25'000'000), 51);
}

} // namespace
