// fileslicer-cli on the edges of names and modes: names too long for the file system,
// a directory as the project path, read-only and executable sources, and files of the
// user's named like the program's hidden ones.

#include "CliTestSupport.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class CliOwnFilesTest : public ::testing::Test {
protected:
    TCliResult Run(const std::vector<std::string>& Args, std::uint64_t FileSizeLimit = 0) {
        return RunCli(Args, Dir.Path(), FileSizeLimit);
    }

    TTempDir Dir;
};

mode_t ModeOf(const std::string& Path) {
    struct stat st {};
    if (::stat(Path.c_str(), &st) != 0)
        throw std::runtime_error("no " + Path);
    return st.st_mode & 07777;
}

struct TLongNameCase {
    const char* Name;
    std::string Source;               // the source's name
    std::vector<std::string> Options; // after "slice SOURCE"
    std::string TooLong;              // the name the refusal names
};

void PrintTo(const TLongNameCase& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class CliLongNameTest : public CliOwnFilesTest,
                        public ::testing::WithParamInterface<TLongNameCase> {};

// A name the run would create that the file system cannot hold is refused before a byte is
// read or written: the source is a sparse file of 64 GiB, and the run may write no more than
// 4 KiB (a run that copied would fail on the size limit instead, naming another reason).
TEST_P(CliLongNameTest, IsRefusedBeforeAnythingIsCopied) {
    const TLongNameCase& c = GetParam();
    {
        WriteFile(Dir / c.Source, "");
        ASSERT_EQ(::truncate((Dir / c.Source).c_str(), std::int64_t{64} << 30), 0);
    }
    std::vector<std::string> args{"slice", c.Source};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const TCliResult r = Run(args, 4096);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("Имя файла слишком длинное: " + Dir / c.TooLong + " ("), std::string::npos)
        << r.Err;
    EXPECT_EQ(r.Err.find("велик"), std::string::npos) << r.Err;
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{c.Source});
}

const std::string Long240 = std::string(236, 'a') + ".bin";

INSTANTIATE_TEST_SUITE_P(
    Names, CliLongNameTest,
    ::testing::Values(TLongNameCase{"PartsOfA240ByteSource",
                                    Long240,
                                    {},
                                    std::string(236, 'a') + "Bin(part 1 of 2 ).spt"},
                      TLongNameCase{"PartsOfALongProjectName",
                                    "data.bin",
                                    {"-p", std::string(240, 'p'), "-n", "2"},
                                    std::string(240, 'p') + "(part 1 of 2 ).spt"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct TDirectoryCase {
    const char* Name;
    std::string Project; // the -p argument
};

void PrintTo(const TDirectoryCase& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class CliProjectDirectoryTest : public CliOwnFilesTest,
                                public ::testing::WithParamInterface<TDirectoryCase> {};

// A project path that names a directory puts the default project inside it, as cp does.
TEST_P(CliProjectDirectoryTest, PutsTheDefaultProjectInside) {
    WriteFile(Dir / "data.bin", Pattern(3000));
    fs::create_directory(Dir / "dir");
    const TCliResult r = Run({"slice", "data.bin", "-p", GetParam().Project});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(Dir.Entries("dir"),
              (std::vector<std::string>{"dataBin(part 1 of 2 ).spt", "dataBin(part 2 of 2 ).spt",
                                        "dataBin.spr", "dataBin.spr.sha256"}));
    fs::rename(Dir / "data.bin", Dir / "original.bin");
    ASSERT_EQ(Run({"splice", "dir/dataBin.spr", "-o", "."}).ExitCode, 0);
    EXPECT_EQ(ReadFile(Dir / "data.bin"), Pattern(3000));
}

INSTANTIATE_TEST_SUITE_P(Paths, CliProjectDirectoryTest,
                         ::testing::Values(TDirectoryCase{"EndingWithASlash", "dir/"},
                                           TDirectoryCase{"AnExistingDirectory", "dir"},
                                           TDirectoryCase{"AbsoluteWithDot", "./dir/."}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

class CliSourceModeTest : public CliOwnFilesTest, public ::testing::WithParamInterface<mode_t> {};

// A read-only or executable source gives a project of ordinary files: the user's to write,
// executable by no one, which deleting and slicing again accept.
TEST_P(CliSourceModeTest, GivesAProjectThatCanBeReplacedAndDeleted) {
    const mode_t old = ::umask(022);
    WriteFile(Dir / "data.bin", Pattern(3000));
    ASSERT_EQ(::chmod((Dir / "data.bin").c_str(), GetParam()), 0);
    const TCliResult r = Run({"slice", "data.bin"});
    ::umask(old);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    for (const std::string& name : Dir.Entries())
        if (name != "data.bin")
            EXPECT_EQ(ModeOf(Dir / name), 0644u) << name;
    const TCliResult again = Run({"slice", "data.bin", "-n", "3", "--force"});
    EXPECT_EQ(again.ExitCode, 0) << again.Err;
    const TCliResult deleted = Run({"delete", "dataBin.spr"});
    EXPECT_EQ(deleted.ExitCode, 0) << deleted.Err;
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"data.bin"});
}

INSTANTIATE_TEST_SUITE_P(Modes, CliSourceModeTest, ::testing::Values(0444, 0555, 0755),
                         [](const auto& Info) {
                             char text[8];
                             std::snprintf(text, sizeof text, "Mode%03o", Info.param);
                             return std::string(text);
                         });

// Files of the user's named like the program's hidden ones are never swept, and work as
// source, project and target like any other.
TEST_F(CliOwnFilesTest, UsersDotFileslicerFilesSurviveAndWork) {
    WriteFile(Dir / ".fileslicer-notes.txt", "my notes");
    WriteFile(Dir / "other.bin", Pattern(2000));
    ASSERT_EQ(Run({"slice", "other.bin"}).ExitCode, 0);
    ASSERT_EQ(Run({"slice", ".fileslicer-notes.txt"}).ExitCode, 0);
    ASSERT_EQ(Run({"slice", "other.bin", "-p", ".fileslicer-backup"}).ExitCode, 0);
    ASSERT_EQ(Run({"slice", "other.bin", "-p", "again", "-n", "3"}).ExitCode, 0);
    EXPECT_EQ(ReadFile(Dir / ".fileslicer-notes.txt"), "my notes");
    fs::rename(Dir / ".fileslicer-notes.txt", Dir / "notes.orig");
    fs::rename(Dir / "other.bin", Dir / "other.orig");
    ASSERT_EQ(Run({"splice", ".fileslicer-backup.spr"}).ExitCode, 0);
    ASSERT_EQ(Run({"splice", ".fileslicer-notesTxt.spr"}).ExitCode, 0);
    EXPECT_EQ(ReadFile(Dir / ".fileslicer-notes.txt"), "my notes");
    EXPECT_EQ(ReadFile(Dir / "other.bin"), Pattern(2000));
    ASSERT_EQ(Run({"delete", "otherBin.spr"}).ExitCode, 0);
    EXPECT_EQ(ReadFile(Dir / ".fileslicer-notes.txt"), "my notes");
    EXPECT_TRUE(Exists(Dir / ".fileslicer-backup.spr"));
}

} // namespace
