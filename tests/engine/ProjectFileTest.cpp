/*
 * Covers the project file's text format and the names derived from it. The first half checks pure
 * name functions: the default project name for a source, the .spr ending, the part names and the
 * splitting of paths. The second half writes and reads real files in a temporary directory,
 * including line endings, the 0x1A end mark, a missing file and a table of malformed texts that
 * ReadProject must refuse.
 */
#include "ProjectFile.h"
#include "Errors.h"
#include "ProjectFiles.h"
#include "TestFiles.h"

#include <clocale>
#include <gtest/gtest.h>

namespace {

// Shared by the two name suites below. Name becomes part of the test's name, where GoogleTest
// allows no blanks or punctuation.
struct TNameCase {
    const char* Name;
    const char* Input;
    const char* Expected;
};

std::string CaseName(const testing::TestParamInfo<TNameCase>& Info) {
    return Info.param.Name;
}

class DefaultProjectNameTest : public testing::TestWithParam<TNameCase> {};

// The last extension loses its dot, gets a capital first letter and is joined to the stem before
// .spr is added: "tar.gz" gives "tar" + "Gz" + ".spr".
TEST_P(DefaultProjectNameTest, JoinsTheCapitalisedExtension) {
    EXPECT_EQ(DefaultProjectName(GetParam().Input), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, DefaultProjectNameTest,
    testing::Values(TNameCase{"Zip", "/docs/Documents.zip", "/docs/DocumentsZip.spr"},
                    TNameCase{"LastDotOnly", "/a/tar.gz", "/a/tarGz.spr"},
                    TNameCase{"NoExtension", "/a/README", "/a/README.spr"},
                    TNameCase{"DotInDirectoryOnly", "/a.b/README", "/a.b/README.spr"},
                    TNameCase{"Blanks", "/my docs/my file.txt", "/my docs/my fileTxt.spr"}),
    CaseName);

class NormalizeProjectNameTest : public testing::TestWithParam<TNameCase> {};

TEST_P(NormalizeProjectNameTest, AppendsSprUnlessPresent) {
    EXPECT_EQ(NormalizeProjectName(GetParam().Input), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Names, NormalizeProjectNameTest,
                         testing::Values(TNameCase{"Kept", "/a/x.spr", "/a/x.spr"},
                                         TNameCase{"Bare", "/a/x", "/a/x.spr"},
                                         TNameCase{"OtherExtension", "/a/x.txt", "/a/x.txt.spr"},
                                         TNameCase{"CaseSensitive", "/a/x.SPR", "/a/x.SPR.spr"}),
                         CaseName);

TEST(ProjectNames, UpperCasesACyrillicExtensionInAUtf8Locale) {
    // setlocale returns null when the system lacks the locale, and the test is then skipped, not
    // failed.
    if (!std::setlocale(LC_ALL, "ru_RU.UTF-8"))
        GTEST_SKIP() << "the ru_RU.UTF-8 locale is not installed (scripts/bootstrap.sh makes it)";
    const std::string name = DefaultProjectName("/a/отчёт.док");
    // The locale belongs to the whole process, so it is put back before the check and later tests
    // run in "C" again.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(name, "/a/отчётДок.spr");
}

TEST(ProjectNames, PartNamesDeriveFromTheProjectFile) {
    EXPECT_EQ(MakePartNames("/docs/DocumentsZip.spr", 3),
              (TFileNameList{"/docs/DocumentsZip(part 1 of 3 ).spt",
                             "/docs/DocumentsZip(part 2 of 3 ).spt",
                             "/docs/DocumentsZip(part 3 of 3 ).spt"}));
    // Only the final .spr is dropped, so the .SPR inside the name stays. The blank before the
    // closing bracket is part of each name.
    EXPECT_EQ(MakePartNames("/b/backup.SPR.spr", 2).front(), "/b/backup.SPR(part 1 of 2 ).spt");
    EXPECT_EQ(MakePartNames("/b/p.spr", 12).back(), "/b/p(part 12 of 12 ).spt");
}

TEST(ProjectNames, PathPieces) {
    // A dot in a directory's name does not start an extension.
    EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
    EXPECT_EQ(ExtractFileExt("/a/c.tar.gz"), ".gz");
    EXPECT_EQ(ExtractFilePath("/a/b/c.spr"), "/a/b/");
    EXPECT_EQ(ExtractFileName("/a/b/c.spr"), "c.spr");
    EXPECT_EQ(ExtractFileDir("/a/b/c.spr"), "/a/b");
    // The directory comes without its closing slash, except for the root, where the slash is all
    // there is. A bare name has no directory and gives an empty string.
    EXPECT_EQ(ExtractFileDir("/c.spr"), "/");
    EXPECT_EQ(ExtractFileDir("c.spr"), "");
}

TEST(ProjectFile, WritesCrLfLinesAndReadsThemBack) {
    TTempDir dir;
    const std::string project = dir / "Мой проект.spr";
    const TFileNameList parts = MakePartNames(project, 2);
    // The source's directory differs from the project's on purpose: only the bare name may reach
    // the file. The size is written in bytes, 3540 * 1024 = 3624960.
    WriteProjectFile(project, "/elsewhere/Документы 2026.zip", 3540 * 1024, parts);

    EXPECT_EQ(ReadFile(project), "Документы 2026.zip\r\n3624960\r\n"
                                 "Мой проект(part 1 of 2 ).spt\r\n"
                                 "Мой проект(part 2 of 2 ).spt\r\n");
    const TProject read = ReadProject(project);
    EXPECT_EQ(read.FileName, "Документы 2026.zip");
    EXPECT_EQ(read.FileSize, 3624960);
    // The file holds bare part names, and reading puts the project's own directory in front of
    // them, which gives back the full paths.
    EXPECT_EQ(read.PartNames, parts);
}

TEST(ProjectFile, ReadsLfEndingsEmptyPartLinesAndStopsAtCtrlZ) {
    TTempDir dir;
    // Line ends are mixed here. The empty line still counts as a part and yields the directory
    // alone, and byte 0x1A ends the text in mid-line, so "p2.spt" is kept and everything after it
    // is dropped.
    WriteFile(dir / "p.spr", "a.bin\n10\np1.spt\r\n\np2.spt\x1ajunk\r\nmore\r\n");
    const TProject read = ReadProject(dir / "p.spr");
    EXPECT_EQ(read.PartNames, (TFileNameList{dir / "p1.spt", dir.Path(), dir / "p2.spt"}));

    // A name and a size with no part lines are a valid project with an empty list.
    WriteFile(dir / "q.spr", "a.bin\r\n10\r\n");
    EXPECT_TRUE(ReadProject(dir / "q.spr").PartNames.empty());

    // The last line has no LF, yet its closing CR must not become part of the name.
    WriteFile(dir / "r.spr", "a.bin\r\n10\r\nlast.spt\r");
    EXPECT_EQ(ReadProject(dir / "r.spr").PartNames, TFileNameList{dir / "last.spt"});
}

TEST(ProjectFile, ReadingAMissingFileNamesIt) {
    TTempDir dir;
    // The error is caught by hand because its path and its text are checked, not just its type.
    try {
        ReadProject(dir / "none.spr");
        FAIL() << "no error raised";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Path(), dir / "none.spr");
        EXPECT_NE(std::string(error.what()).find(dir / "none.spr"), std::string::npos);
    }
}

struct TBadProjectCase {
    const char* Name;
    // A std::string, since one row has a zero byte inside a part name and gives its length, 15,
    // explicitly.
    std::string Text;
};

class MalformedProjectTest : public testing::TestWithParam<TBadProjectCase> {};

TEST_P(MalformedProjectTest, IsRefused) {
    TTempDir dir;
    WriteFile(dir / "p.spr", GetParam().Text);
    EXPECT_THROW(ReadProject(dir / "p.spr"), EEngineError);
}

// Most rows break a single rule in an otherwise valid text. Before a line end one CR is removed,
// so "x.bin\r\r\n" leaves a CR in the name. Byte 0x98 stands for nothing in Windows-1251 and
// cannot stand alone in UTF-8, so neither reading works. Twenty nines are more than a 64-bit
// integer can hold.
INSTANTIATE_TEST_SUITE_P(
    Projects, MalformedProjectTest,
    testing::Values(TBadProjectCase{"NameWithSlash", "../x.bin\r\n3\r\na.spt\r\n"},
                    TBadProjectCase{"AbsoluteName", "/etc/passwd\r\n3\r\na.spt\r\n"},
                    TBadProjectCase{"NameWithBackslash", "..\\x.bin\r\n3\r\na.spt\r\n"},
                    TBadProjectCase{"NameDotDot", "..\r\n3\r\na.spt\r\n"},
                    TBadProjectCase{"EmptyName", "\r\n3\r\na.spt\r\n"},
                    TBadProjectCase{"PartWithSlash", "x.bin\r\n3\r\n../a.spt\r\n"},
                    TBadProjectCase{"PartDot", "x.bin\r\n3\r\n.\r\n"},
                    TBadProjectCase{"PartWithNul", std::string("x.bin\r\n3\r\na\0b\r\n", 15)},
                    TBadProjectCase{"NameWithLoneCr", "x\r.bin\r\n3\r\na.spt\r\n"},
                    TBadProjectCase{"NameEndingInTwoCrs", "x.bin\r\r\n3\r\na.spt\r\n"},
                    TBadProjectCase{"PartWithTab", "x.bin\r\n3\r\na\tb.spt\r\n"},
                    TBadProjectCase{"PartWithEscape", "x.bin\r\n3\r\n\x1b]0;t\x07.spt\r\n"},
                    TBadProjectCase{"ByteWithoutMeaningInWindows1251", "x\x98.bin\r\n3\r\n"},
                    TBadProjectCase{"NegativeSize", "x.bin\r\n-3\r\na.spt\r\n"},
                    TBadProjectCase{"SignedSize", "x.bin\r\n+3\r\na.spt\r\n"},
                    TBadProjectCase{"WordSize", "x.bin\r\nten\r\na.spt\r\n"},
                    TBadProjectCase{"EmptySize", "x.bin\r\n\r\na.spt\r\n"},
                    TBadProjectCase{"HugeSize", "x.bin\r\n99999999999999999999\r\n"},
                    TBadProjectCase{"EmptyFile", ""}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
