/*
 * Checks the text helpers by tables of input and expected result: escaping bytes for display,
 * shortening by characters, validating UTF-8 and converting Windows-1251. The escaping and
 * shortening suites share one case type and one naming function. The conversion test also covers
 * the error raised for a byte that has no character, including how the message shows an odd path.
 */
#include "TextEncoding.h"
#include "Errors.h"

#include <gtest/gtest.h>

namespace {

struct TTextCase {
    const char* Name;
    std::string Input;
    std::string Expected;
};

// GoogleTest appends this to the test's name, so within a suite names must be unique and hold only
// letters, digits and underscores.
std::string CaseName(const testing::TestParamInfo<TTextCase>& Info) {
    return Info.param.Name;
}

class EscapeControlBytesTest : public testing::TestWithParam<TTextCase> {};

TEST_P(EscapeControlBytesTest, ShowsEveryByteThatCouldActOnATerminal) {
    EXPECT_EQ(EscapeControlBytes(GetParam().Input), GetParam().Expected);
}

// Line feed, carriage return and tab get short escapes, other escaped bytes two lowercase hex
// digits each. A backslash stays single, so the result cannot be turned back into the input. The
// explicit length 4 keeps the NUL, where a plain literal would end. The C1 literal is split
// because \x9b would otherwise take in the 2 after it.
INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeControlBytesTest,
    testing::Values(
        TTextCase{"Plain", "Отчёт 2026 (part 1 of 2 ).spt", "Отчёт 2026 (part 1 of 2 ).spt"},
        TTextCase{"LineEnds", "a\nb\rc\td", "a\\nb\\rc\\td"},
        TTextCase{"CtrlZAndEscape", "\x1a\x1b[2J", "\\x1a\\x1b[2J"},
        TTextCase{"NulAndDelete", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        TTextCase{"BackslashKept", "a\\b", "a\\b"},
        TTextCase{"BytesOutsideUtf8", "caf\xe9 \xd0", "caf\\xe9 \\xd0"},
        TTextCase{"C1ControlInUtf8",
                  "a\xc2\x9b"
                  "2J\xc2\xa0",
                  "a\\xc2\\x9b2J\xc2\xa0"},
        // Invisible format characters that reorder or hide what a name shows.
        TTextCase{"RightToLeftOverride", "invoice\u202Efdp.exe", "invoice\\xe2\\x80\\xaefdp.exe"},
        TTextCase{"IsolatesAndMarks", "\u2066a\u2069\u200E\u200F\u061C",
                  "\\xe2\\x81\\xa6a\\xe2\\x81\\xa9\\xe2\\x80\\x8e\\xe2\\x80\\x8f"
                  "\\xd8\\x9c"},
        TTextCase{"EmbeddingsAndPops", "\u202A\u202B\u202C\u202D",
                  "\\xe2\\x80\\xaa\\xe2\\x80\\xab\\xe2\\x80\\xac\\xe2\\x80\\xad"},
        TTextCase{"ZeroWidthAndByteOrderMark", "a\u200Bb\u200Dc\uFEFF",
                  "a\\xe2\\x80\\x8bb\\xe2\\x80\\x8dc\\xef\\xbb\\xbf"},
        TTextCase{"Tag", "a\U000E0041", "a\\xf3\\xa0\\x81\\x81"},
        // Visible neighbours of those ranges stay as they are.
        TTextCase{"VisibleNeighbours", "\u2010\u2030\u2070\uFEFE\u0627",
                  "\u2010\u2030\u2070\uFEFE\u0627"}),
    CaseName);

class ShortenedTextTest : public testing::TestWithParam<TTextCase> {};

TEST_P(ShortenedTextTest, CutsOnACharacterBoundary) {
    EXPECT_EQ(ShortenedText(GetParam().Input, 5), GetParam().Expected);
}

// The limit of 5 counts characters, not bytes, and the ellipsis comes on top of it: five Cyrillic
// letters take 10 bytes and are kept whole. Text of exactly 5 characters gets no ellipsis, and a
// byte that is not UTF-8 counts as one character.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShortenedTextTest,
    testing::Values(TTextCase{"Short", "abc", "abc"}, TTextCase{"Exact", "abcde", "abcde"},
                    TTextCase{"Long", "abcdefgh", "abcde…"},
                    TTextCase{"Cyrillic", "Отчёт за год", "Отчёт…"},
                    TTextCase{"FourByteCharacters", "\U0001F600\U0001F600\U0001F600ab\U0001F600",
                              "\U0001F600\U0001F600\U0001F600ab…"},
                    TTextCase{"BytesOutsideUtf8CountAsOne", "\xff\xfe\xfd\xfc\xfb\xfa",
                              "\xff\xfe\xfd\xfc\xfb…"}),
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

// The refused sequences break different rules: c0 af and e0 80 af spell U+002F in more bytes than
// it needs, ed a0 80 is the surrogate U+D800, and f4 90 80 80 is U+110000, one past the last code
// point. In the Windows-1251 word, ce announces a continuation byte but f2 is not one.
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
    // Takes both ends of the capital range c0 to df and of the small range e0 to ff, plus Ё and ё,
    // which lie outside them at a8 and b8. ASCII and the line end pass unchanged.
    EXPECT_EQ(Windows1251ToUtf8("\xc0\xdf\xe0\xff\xa8\xb8 a.zip\r\n", "/p.spr"),
              "АЯаяЁё a.zip\r\n");
    try {
        // Windows-1251 assigns no character to 98. The path serves the message, where its line
        // feed must appear as a backslash and n, keeping the message on one line.
        Windows1251ToUtf8("a\x98", "/d/\n.spr");
        FAIL() << "no error raised";
    } catch (const EEngineError& error) {
        EXPECT_STREQ(error.what(),
                     "Файл /d/\\n.spr не является текстом ни в UTF-8, ни в Windows-1251");
    }
}

} // namespace
