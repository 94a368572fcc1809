#include "TextEncoding.h"
#include "Errors.h"

#include <gtest/gtest.h>

namespace {

struct TTextCase {
    const char* Name;
    std::string Input;
    std::string Expected;
};

std::string CaseName(const testing::TestParamInfo<TTextCase>& Info) {
    return Info.param.Name;
}

class EscapeControlBytesTest : public testing::TestWithParam<TTextCase> {};

TEST_P(EscapeControlBytesTest, ShowsEveryByteThatCouldActOnATerminal) {
    EXPECT_EQ(EscapeControlBytes(GetParam().Input), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeControlBytesTest,
    testing::Values(TTextCase{"Plain", "Отчёт 2026 (part 1 of 2 ).spt",
                              "Отчёт 2026 (part 1 of 2 ).spt"},
                    TTextCase{"LineEnds", "a\nb\rc\td", "a\\nb\\rc\\td"},
                    TTextCase{"CtrlZAndEscape", "\x1a\x1b[2J", "\\x1a\\x1b[2J"},
                    TTextCase{"NulAndDelete", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
                    TTextCase{"BackslashKept", "a\\b", "a\\b"},
                    TTextCase{"BytesOutsideUtf8", "caf\xe9 \xd0", "caf\\xe9 \\xd0"},
                    TTextCase{"C1ControlInUtf8",
                              "a\xc2\x9b"
                              "2J\xc2\xa0",
                              "a\\xc2\\x9b2J\xc2\xa0"}),
    CaseName);

struct TUtf8Case {
    const char* Name;
    std::string Text;
    bool Valid;
};

class IsValidUtf8Test : public testing::TestWithParam<TUtf8Case> {};

TEST_P(IsValidUtf8Test, AcceptsOnlyWellFormedText) {
    EXPECT_EQ(IsValidUtf8(GetParam().Text), GetParam().Valid);
}

INSTANTIATE_TEST_SUITE_P(Texts, IsValidUtf8Test,
                         testing::Values(TUtf8Case{"Empty", "", true},
                                         TUtf8Case{"Ascii", "a.bin\r\n", true},
                                         TUtf8Case{"Cyrillic", "Отчёт", true},
                                         TUtf8Case{"FourBytes", "\xf0\x9f\x98\x80", true},
                                         TUtf8Case{"Windows1251", "\xce\xf2\xf7\xb8\xf2", false},
                                         TUtf8Case{"Truncated", "\xd0", false},
                                         TUtf8Case{"Overlong", "\xc0\xaf", false},
                                         TUtf8Case{"OverlongThreeBytes", "\xe0\x80\xaf", false},
                                         TUtf8Case{"Surrogate", "\xed\xa0\x80", false},
                                         TUtf8Case{"PastU10FFFF", "\xf4\x90\x80\x80", false},
                                         TUtf8Case{"StrayContinuation", "a\x80", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Windows1251, ConvertsEveryLetterAndRefusesTheByteWithoutMeaning) {
    EXPECT_EQ(Windows1251ToUtf8("\xc0\xdf\xe0\xff\xa8\xb8 a.zip\r\n", "/p.spr"),
              "АЯаяЁё a.zip\r\n");
    try {
        Windows1251ToUtf8("a\x98", "/d/\n.spr");
        FAIL() << "no error raised";
    } catch (const EEngineError& error) {
        EXPECT_STREQ(error.what(),
                     "Файл /d/\\n.spr не является текстом ни в UTF-8, ни в Windows-1251");
    }
}

} // namespace
