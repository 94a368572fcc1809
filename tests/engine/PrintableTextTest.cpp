/*
 * Checks, from one table, which bytes PrintableText turns into visible escapes and which it leaves
 * alone. Valid UTF-8 text passes unchanged, while control characters and bytes that do not form
 * valid UTF-8 come out as \n, \r or \x followed by two hex digits.
 */
#include "PrintableText.h"

#include <gtest/gtest.h>

namespace {

struct TPrintableCase {
    const char* Name;
    // A std::string carries its own length, so a row can hold a zero byte in the middle.
    std::string Text;
    std::string Printed;
};

void PrintTo(const TPrintableCase& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class PrintableTextTest : public ::testing::TestWithParam<TPrintableCase> {};

TEST_P(PrintableTextTest, EscapesWhatATerminalWouldAct) {
    EXPECT_EQ(PrintableText(GetParam().Text), GetParam().Printed);
}

// Some literals are split because a \x escape takes in every hex digit after it: "\x9b" written
// directly before "b" would be read as one number, 9bb.
INSTANTIATE_TEST_SUITE_P(
    Texts, PrintableTextTest,
    ::testing::Values(TPrintableCase{"PlainAndCyrillic", "Документы 1.zip", "Документы 1.zip"},
                      TPrintableCase{"LineEnds", "notes\nbackup\r", "notes\\nbackup\\r"},
                      TPrintableCase{"TitleAndClear", "\x1b]0;owned\x07\x1b[2J",
                                     "\\x1b]0;owned\\x07\\x1b[2J"},
                      TPrintableCase{"CtrlZAndDelete", std::string("a\x1a\x7f", 3), "a\\x1a\\x7f"},
                      TPrintableCase{"Nul", std::string("a\0b", 3), "a\\x00b"},
                      TPrintableCase{"C1ControlInUtf8",
                                     "a\xc2\x9b"
                                     "2J",
                                     "a\\xc2\\x9b2J"},
                      TPrintableCase{"LoneHighByte",
                                     "a\x9b"
                                     "b\xff",
                                     "a\\x9bb\\xff"},
                      TPrintableCase{"TruncatedSequence", "\xd0", "\\xd0"},
                      TPrintableCase{"OverlongSlash", "\xc0\xaf", "\\xc0\\xaf"},
                      TPrintableCase{"FourByteCharacter", "\xf0\x9f\x93\x81", "\xf0\x9f\x93\x81"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
