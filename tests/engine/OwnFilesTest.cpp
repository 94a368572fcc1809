// What a run may delete, how long its names may be, where a project named by a directory
// goes, and whose results are how open: the rules both programs share.
#include "ChildProcess.h"
#include "Errors.h"
#include "FileSlicer.h"
#include "FileSplicer.h"
#include "OwnFileNames.h"
#include "ProjectFile.h"
#include "RecordingHooks.h"
#include "SliceRun.h"
#include "SpliceRun.h"
#include "StagedFile.h"
#include "TestFiles.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Throws instead of using a test expectation, so a slicing that fails in the setup ends the test
// there and no later check reads files that were never made. An empty Project leaves the slicer to
// its default name, as data.bin gives dataBin.spr.
void Slice(const std::string& Source, const std::string& Project = "") {
    TFileSlicer slicer;
    slicer.SetFileName(Source);
    if (!Project.empty())
        slicer.SetProjectFileName(Project);
    if (slicer.SliceFile() != TRunResult::Done)
        throw std::runtime_error("slicing not done");
}

// With an empty OutputDir the tests look for the joined file in the project's own directory.
void Splice(const std::string& Project, const std::string& OutputDir = "") {
    TFileSplicer splicer;
    splicer.SetProjectFileName(Project);
    if (!OutputDir.empty())
        splicer.SetOutputDir(OutputDir);
    if (splicer.SpliceFile() != TRunResult::Done)
        throw std::runtime_error("joining not done");
}

struct TOwnNameCase {
    const char* Name;
    std::string File;
    bool Own;
};

// GoogleTest finds this printer through the namespace of the argument, so it has to stay beside
// the struct; a failing row is then reported by its name.
void PrintTo(const TOwnNameCase& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class OwnNameTest : public testing::TestWithParam<TOwnNameCase> {};

TEST_P(OwnNameTest, OnlyExactFormsAreTheProgramsOwn) {
    const TOwnNameCase& c = GetParam();
    // The two checks are joined by "or", so a row says that a name is recognised, not which of the
    // two forms it matched.
    EXPECT_EQ(IsOwnTemporaryName(c.File) || IsOwnLockName(c.File), c.Own) << c.File;
}

// Accepted are six letters or digits with or without ".tmp", sixteen lower-case hex digits, and a
// lock name with something before ".lock". "backup" has six letters too, so it is the ".spr"
// ending that keeps that row out. The last row feeds in a freshly generated name, so the generator
// and the check cannot drift apart unnoticed. Row names become test names and must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Names, OwnNameTest,
    testing::Values(TOwnNameCase{"Temporary", ".fileslicer-a1B2c3.tmp", true},
                    TOwnNameCase{"OldTemporary", ".fileslicer-a1B2c3", true},
                    TOwnNameCase{"OldRandomName", ".fileslicer-0123456789abcdef", true},
                    TOwnNameCase{"LockFile", ".fileslicer-dataBin.spr.lock", true},
                    TOwnNameCase{"UsersNotes", ".fileslicer-notes.txt", false},
                    TOwnNameCase{"UsersBackup", ".fileslicer-backup.spr", false},
                    TOwnNameCase{"FiveLetters", ".fileslicer-stale", false},
                    TOwnNameCase{"SevenLetters", ".fileslicer-abcdefg.tmp", false},
                    TOwnNameCase{"NotALetter", ".fileslicer-a1B2c-.tmp", false},
                    TOwnNameCase{"UpperHex", ".fileslicer-0123456789ABCDEF", false},
                    TOwnNameCase{"EmptyLockName", ".fileslicer-.lock", false},
                    TOwnNameCase{"NotHidden", "fileslicer-a1B2c3.tmp", false},
                    TOwnNameCase{"FreshName", ExtractFileName(RandomTemporaryName("/d/")), true}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TUserFileCase {
    const char* Name;
    const char* Role; // what the user's ".fileslicer-" file is to the runs
};

void PrintTo(const TUserFileCase& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class UserFileTest : public testing::TestWithParam<TUserFileCase> {};

// A file of the user's whose name starts like the program's own, beside the runs or used by
// them as source, project or target, survives every run and works like any other name.
TEST_P(UserFileTest, SurvivesAndWorksLikeAnyOtherName) {
    // Held as a std::string so that the comparisons below compare text and not pointers. A role
    // that matches none of the first three runs as the target.
    const std::string role = GetParam().Role;
    TTempDir dir;
    const std::string notes = dir / ".fileslicer-notes.txt";
    const std::string lookalike = dir / ".fileslicer-a1B2c3.tmp"; // the exact form, but used
    WriteFile(notes, "my notes");
    WriteFile(dir / "other.bin", Pattern(5000));
    if (role == "bystander") {
        fs::create_directory(dir / "out");
        Slice(dir / "other.bin");
        Splice(dir / "otherBin.spr", dir / "out");
        EXPECT_EQ(ReadFile(notes), "my notes");
    } else if (role == "source") {
        // The order matters: the lookalike has the exact form of a temporary name, so it is
        // written only after the run on the notes, which does not use it and could take it for
        // debris.
        Slice(notes);
        WriteFile(lookalike, Pattern(7000));
        Slice(lookalike);
        EXPECT_EQ(ReadFile(notes), "my notes");
        EXPECT_EQ(ReadFile(lookalike), Pattern(7000));
        // With both originals gone, the contents read below can come only from the parts. The
        // notes are joined first, so no later run finds the lookalike unused.
        fs::remove(notes);
        fs::remove(lookalike);
        Splice(dir / ".fileslicer-notesTxt.spr");
        Splice(dir / ".fileslicer-a1B2c3Tmp.spr");
        EXPECT_EQ(ReadFile(notes), "my notes");
        EXPECT_EQ(ReadFile(lookalike), Pattern(7000));
    } else if (role == "project") {
        Slice(dir / "other.bin", dir / ".fileslicer-backup");
        // A second run in the same directory, for which the first project is a stranger's file
        // that has to survive.
        Slice(dir / "other.bin", dir / "again");
        // Moves the original out of the way, so other.bin can only be the joined file when it is
        // read.
        fs::rename(dir / "other.bin", dir / "original.bin");
        Splice(dir / ".fileslicer-backup.spr");
        EXPECT_EQ(ReadFile(dir / "other.bin"), Pattern(5000));
    } else { // target
        Slice(dir / "other.bin");
        WriteFile(dir / "source.bin", Pattern(3000));
        Slice(dir / "source.bin");
        fs::create_directory(dir / "out");
        // A project whose original is named like the program's hidden files.
        WriteFile(dir / "tricky.spr",
                  ".fileslicer-joined.bin\r\n5000\r\notherBin(part 1 of 2 ).spt\r\n"
                  "otherBin(part 2 of 2 ).spt\r\n");
        // This join comes first so that its hidden-looking result already lies in the output
        // directory when the next join works there.
        Splice(dir / "tricky.spr", dir / "out");
        Splice(dir / "sourceBin.spr", dir / "out");
        EXPECT_EQ(ReadFile(dir / "out/.fileslicer-joined.bin"), Pattern(5000));
        EXPECT_EQ(ReadFile(dir / "out/source.bin"), Pattern(3000));
    }
    EXPECT_EQ(ReadFile(notes), "my notes");
}

INSTANTIATE_TEST_SUITE_P(Roles, UserFileTest,
                         testing::Values(TUserFileCase{"BesideTheRuns", "bystander"},
                                         TUserFileCase{"AsTheSource", "source"},
                                         TUserFileCase{"AsTheProject", "project"},
                                         TUserFileCase{"AsTheTarget", "target"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The sweep takes only what it can prove is a killed run's: the exact form, a regular file of
// the user's, held by no run, not used by the run; a lock file only when empty.
TEST(StaleFiles, OnlyProvableDebrisGoes) {
    TTempDir dir;
    const std::vector<std::string> debris{".fileslicer-Ab3dE9.tmp", ".fileslicer-Zz0000",
                                          ".fileslicer-00112233aabbccdd", ".fileslicer-x.spr.lock"};
    for (const std::string& name : debris)
        WriteFile(dir / name, name.ends_with(".lock") ? "" : "left by a killed run");
    WriteFile(dir / ".fileslicer-notes.lock", "not empty: not a lock file");
    WriteFile(dir / ".fileslicer-notes.txt", "mine");
    WriteFile(dir / ".fileslicer-Used00.tmp", "the run's source");
    WriteFile(dir / ".fileslicer-Held00.tmp", "in use");
    // The lock is taken by another process, as a running slicer's would be. It lasts as long as
    // the descriptor is open, so the child keeps it open while it pauses.
    TChildProcess holder([&](TChildSide& Side) {
        const int fd = ::open((dir / ".fileslicer-Held00.tmp").c_str(), O_RDONLY);
        ::flock(fd, LOCK_EX);
        Side.Pause();
    });
    // Without this wait the sweep could come before the child has its lock and rightly remove the
    // file.
    ASSERT_TRUE(holder.WaitForPause());
    RemoveStaleTemporaryFiles(dir.Path(), {dir / ".fileslicer-Used00.tmp"});
    // Comparing the whole listing shows both that the four pieces of debris are gone and that the
    // four other files stayed.
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{".fileslicer-Held00.tmp", ".fileslicer-Used00.tmp",
                                        ".fileslicer-notes.lock", ".fileslicer-notes.txt"}));
}

// Debris of another user's is never taken, even where the directory would allow it.
TEST(StaleFiles, AnotherUsersDebrisStays) {
    // Root could delete the file whoever owns it, so its survival comes from the ownership check
    // and not from a refused deletion.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a file of another user's";
    TTempDir dir;
    WriteFile(dir / ".fileslicer-Ab3dE9.tmp", "nobody's");
    // Has to succeed: with its owner unchanged the file would be ordinary debris of the current
    // user.
    ASSERT_EQ(::chown((dir / ".fileslicer-Ab3dE9.tmp").c_str(), 65534, 65534), 0);
    RemoveStaleTemporaryFiles(dir.Path());
    EXPECT_EQ(ReadFile(dir / ".fileslicer-Ab3dE9.tmp"), "nobody's");
}

struct TChosenProjectCase {
    const char* Name;
    std::string Chosen;   // what the user chose, in the test's directory unless absolute
    std::string Expected; // the project file, likewise
};

void PrintTo(const TChosenProjectCase& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class ChosenProjectTest : public testing::TestWithParam<TChosenProjectCase> {};

// A directory chosen as the project takes the default project name inside it, as cp does.
TEST_P(ChosenProjectTest, ADirectoryTakesTheDefaultNameInside) {
    const TChosenProjectCase& c = GetParam();
    TTempDir dir;
    // Only these two directories exist. "new/" is never made, so its ending slash alone marks it
    // as a directory, while "dir.spr" shows that an existing directory counts for more than the
    // project ending.
    fs::create_directory(dir / "dir");
    fs::create_directory(dir / "dir.spr");
    const auto in = [&](const std::string& Path) {
        return Path.starts_with('/') ? Path : dir / Path;
    };
    // Documents.zip is not created either: the default name is built from the text of the source's
    // name, Documents.zip giving DocumentsZip.spr.
    EXPECT_EQ(ProjectNameFor(in(c.Chosen), dir / "Documents.zip"), in(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ChosenProjectTest,
    testing::Values(TChosenProjectCase{"EndingWithASlash", "new/", "new/DocumentsZip.spr"},
                    TChosenProjectCase{"AnExistingDirectory", "dir", "dir/DocumentsZip.spr"},
                    TChosenProjectCase{"ADirectoryNamedLikeAProject", "dir.spr",
                                       "dir.spr/DocumentsZip.spr"},
                    TChosenProjectCase{"TheRoot", "/", "/DocumentsZip.spr"},
                    TChosenProjectCase{"AFileName", "backup", "backup.spr"},
                    TChosenProjectCase{"AProjectName", "backup.spr", "backup.spr"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The window program's run rules refuse a name too long before anything is asked or made.
TEST(LongNames, AreRefusedByTheRunRulesBeforeAnyQuestion) {
    TTempDir dir;
    // The source's own name has 240 bytes and fits the usual limit of 255, but a part's does not:
    // 236 letters, "Bin", the 14 bytes of "(part 1 of 2 )" and ".spt" make 257.
    const std::string source = dir / (std::string(236, 'a') + ".bin");
    WriteFile(source, Pattern(100));
    WriteFile(dir / "data.bin", Pattern(100));
    // Makes real parts for long.spr to list, so the name of its original, one byte over the limit,
    // is all that stands against joining it.
    Slice(dir / "data.bin");
    WriteFile(dir / "long.spr", std::string(256, 'b') + "\r\n100\r\ndataBin(part 1 of 2 ).spt\r\n" +
                                    "dataBin(part 2 of 2 ).spt\r\n");
    const std::vector<std::string> before = dir.Entries();
    TRecordingHooks hooks;
    // Two answers are kept ready; a question would use one up, which the count at the end would
    // show.
    hooks.Answers = {true, true};

    TFileSlicer slicer;
    slicer.SetFileName(source);
    EXPECT_EQ(PrepareSliceRun(slicer), TRunStart::Refused);
    // The engine refuses by itself as well when the run rules are passed over, and does so by
    // throwing: the message count below stays at one for each program.
    EXPECT_THROW(slicer.SliceFile(), EEngineError);
    TFileSplicer splicer;
    splicer.SetProjectFileName(dir / "long.spr");
    EXPECT_EQ(PrepareSpliceRun(splicer), TRunStart::Refused);
    EXPECT_THROW(splicer.SpliceFile(), EEngineError);

    // Must hold before the two messages are read by index.
    ASSERT_EQ(hooks.Messages.size(), 2u);
    EXPECT_TRUE(hooks.Messages[0].Text.starts_with("Имя файла слишком длинное: " + dir.Path() +
                                                   std::string(236, 'a') + "Bin(part 1 of 2 )"))
        << hooks.Messages[0].Text;
    EXPECT_TRUE(hooks.Messages[1].Text.starts_with("Имя файла слишком длинное: " + dir.Path() +
                                                   std::string(256, 'b') + " (256 байт"))
        << hooks.Messages[1].Text;
    EXPECT_EQ(hooks.Answers.size(), 2u) << "nothing was asked";
    EXPECT_EQ(dir.Entries(), before);
}

// A path longer than the system takes is refused as well, each of its names short enough.
TEST(LongNames, APathTooLongIsRefusedBeforeAnythingIsMade) {
    TTempDir dir;
    WriteFile(dir / "data.bin", Pattern(100));
    std::string deep = dir.Path();
    // Each round adds 201 bytes until the path passes Linux's 4096, with every name at 200. The
    // directories are never created, so the refusal cannot depend on their existence.
    while (deep.size() < 4100)
        deep += std::string(200, 'd') + "/";
    TFileSlicer slicer;
    slicer.SetFileName(dir / "data.bin");
    slicer.SetProjectFileName(deep + "p.spr");
    try {
        slicer.CheckOutputIsNotSource();
        // Reached only when nothing was thrown. It records a failure without throwing, so the
        // handler below does not swallow it.
        ADD_FAILURE() << "no error raised";
    } catch (const EEngineError& error) {
        // Compared only up to the "p", which leaves open which of the output files the message
        // names.
        EXPECT_TRUE(std::string(error.what()).starts_with("Путь слишком длинный: " + deep + "p"))
            << error.what();
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"data.bin"});
}

} // namespace
