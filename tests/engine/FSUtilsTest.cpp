#include "FSUtils.h"
#include "TestFiles.h"

#include <clocale>
#include <gtest/gtest.h>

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
