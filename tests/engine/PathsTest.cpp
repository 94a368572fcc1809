/*
 * Feeds a table of path spellings to AbsolutePath and compares each result with the single
 * spelling expected for it. One test body serves all rows, so a new case needs only a new row.
 * Expected values that depend on the directory the tests run in start with a marker that the body
 * swaps for the real directory at run time.
 */
#include "Paths.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

struct TPathCase {
    const char* Name;
    const char* Path;
    const char* Absolute; // "@" stands for the current directory
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in a failure, in
// place of the raw bytes of the struct.
void PrintTo(const TPathCase& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class AbsolutePathTest : public ::testing::TestWithParam<TPathCase> {};

// One normal form for every path a program is given, whichever front end it came through.
TEST_P(AbsolutePathTest, GivesTheOneNormalForm) {
    std::string expected = GetParam().Absolute;
    // Only the first character is looked at, and only that one is replaced. Run from /tmp,
    // "@/../Doc.spr" becomes "/tmp/../Doc.spr", with the dot-dot piece left in.
    if (expected.starts_with('@'))
        expected.replace(0, 1, std::filesystem::current_path().string());
    EXPECT_EQ(AbsolutePath(GetParam().Path), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AbsolutePathTest,
    ::testing::Values(TPathCase{"AbsoluteStays", "/a/b.spr", "/a/b.spr"},
                      TPathCase{"DotPieceInAbsolute", "/a/./b", "/a/b"},
                      TPathCase{"DoubledSlash", "/a//b", "/a/b"},
                      TPathCase{"LeadingDoubledSlash", "//a/b", "/a/b"},
                      TPathCase{"DotDotKept", "/a/../b", "/a/../b"},
                      TPathCase{"TrailingSlashKept", "/a/b/", "/a/b/"},
                      TPathCase{"TrailingDot", "/a/b/.", "/a/b"}, TPathCase{"Root", "/", "/"},
                      TPathCase{"RootDot", "/./", "/"},
                      TPathCase{"RelativeName", "Doc.spr", "@/Doc.spr"},
                      TPathCase{"RelativeDotAndDoubledSlash", "./sub//Doc.spr", "@/sub/Doc.spr"},
                      TPathCase{"RelativeDotDot", "../Doc.spr", "@/../Doc.spr"},
                      TPathCase{"CurrentDirectory", ".", "@"},
                      TPathCase{"CyrillicName", "./Документы 2026.zip", "@/Документы 2026.zip"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
