// The commands of fileslicer-cli on real files: outcomes, exact texts, exit statuses.

#include "CliTestSupport.h"
#include "Errors.h"
#include "FileChecks.h"
#include "ImmutableFile.h"
#include "RunAsNobody.h"
#include "RunLock.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sstream>
#include <sys/stat.h>

namespace {

// Follows the question in the tests that expect a refusal for want of --force.
const std::string NotTerminalHint =
    "Ответ «нет»: стандартный ввод не терминал (--force заменяет без вопроса)\n";

// Gives a test its own temporary directory. Relative arguments such as data.bin resolve inside it,
// while the program's messages name full paths, which is why expected texts are built with Abs and
// Part.
class CliTest : public ::testing::Test {
protected:
    TCliResult Run(const std::vector<std::string>& Args) { return RunCli(Args, Dir.Path()); }
    std::string Abs(const std::string& Name) const { return Dir / Name; }

    // Slices data.bin (Size bytes) into proj/data.spr with Parts parts.
    void MakeProject(std::size_t Size, int Parts) {
        WriteFile(Dir / "data.bin", Pattern(Size));
        fs::create_directory(Dir / "proj");
        const TCliResult r =
            Run({"slice", "data.bin", "-n", std::to_string(Parts), "-p", "proj/data"});
        // ASSERT leaves only this helper, not the test that called it; a failure here is therefore
        // the first one to read in the output.
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
    }
    // The space before the closing bracket belongs to the file name. Count is part of the name
    // too, so it must be the number the project was sliced with: Part(2, 3) is "data(part 2 of 3
    // ).spt".
    std::string Part(int Index, int Count) const {
        return Abs("proj/data(part " + std::to_string(Index) + " of " + std::to_string(Count) +
                   " ).spt");
    }

    TTempDir Dir;
};

// Without -p the project's name comes from the source: data.bin gives dataBin.spr in the same
// directory.
TEST_F(CliTest, SliceWritesTheProjectBesideTheSource) {
    WriteFile(Dir / "data.bin", Pattern(10));
    const TCliResult r = Run({"slice", "data.bin", "-n", "3"});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, "Разделение файла успешно завершено\n");
    EXPECT_EQ(r.Err, "");
    // Fixes the project format byte by byte: original name, size, then the part names, with CR LF
    // after each line including the last.
    EXPECT_EQ(ReadFile(Dir / "dataBin.spr"), "data.bin\r\n10\r\n"
                                             "dataBin(part 1 of 3 ).spt\r\n"
                                             "dataBin(part 2 of 3 ).spt\r\n"
                                             "dataBin(part 3 of 3 ).spt\r\n");
    // Ten bytes in three parts are split 4, 4 and 2: the size is rounded up and the last part
    // takes the rest.
    EXPECT_EQ(ReadFile(Dir / "dataBin(part 1 of 3 ).spt"), Pattern(10).substr(0, 4));
    EXPECT_EQ(ReadFile(Dir / "dataBin(part 2 of 3 ).spt"), Pattern(10).substr(4, 4));
    EXPECT_EQ(ReadFile(Dir / "dataBin(part 3 of 3 ).spt"), Pattern(10).substr(8));
}

// Covers the --parts=4 spelling, options on both sides of the source, and a path with "./" and a
// double slash.
TEST_F(CliTest, SliceTakesLongOptionsAndANormalisedProjectName) {
    WriteFile(Dir / "data.bin", Pattern(100));
    fs::create_directory(Dir / "sub");
    const TCliResult r = Run({"slice", "--parts=4", "data.bin", "--project", "./sub//backup.SPR"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // Upper-case .SPR is not taken for the extension, so .spr is added after it and the parts keep
    // it in their names. Expected lists are written in byte order, where "(" sorts before ".".
    EXPECT_EQ(
        Dir.Entries("sub"),
        (std::vector<std::string>{"backup.SPR(part 1 of 4 ).spt", "backup.SPR(part 2 of 4 ).spt",
                                  "backup.SPR(part 3 of 4 ).spt", "backup.SPR(part 4 of 4 ).spt",
                                  "backup.SPR.spr", "backup.SPR.spr.sha256"}));
}

// One size and part count to slice and join again. Name becomes part of the test's name, where
// GoogleTest accepts letters, digits and underscores only.
struct TRoundTrip {
    const char* Name;
    std::size_t Size;
    int Parts;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the struct as raw bytes.
void PrintTo(const TRoundTrip& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class CliRoundTripTest : public CliTest, public ::testing::WithParamInterface<TRoundTrip> {};

// Joins into a separate directory, so that the listing at the end also shows whether a temporary
// file was left beside the result.
TEST_P(CliRoundTripTest, SpliceRebuildsTheOriginal) {
    MakeProject(GetParam().Size, GetParam().Parts);
    fs::create_directory(Dir / "out");
    const TCliResult r = Run({"splice", "proj/data.spr", "-o", "out"});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, "Склеивание файла успешно завершено\n");
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(ReadFile(Dir / "out/data.bin"), Pattern(GetParam().Size));
    EXPECT_EQ(Dir.Entries("out"), std::vector<std::string>{"data.bin"});
}

// Three bytes in 50 parts leave at least 47 parts empty. 3 * 262144 bytes in three parts give
// exactly 262144 each, while 5 * 262144 + 1 = 1310721 bytes in seven parts leave a remainder of 6,
// so the parts cannot all be equal.
INSTANTIATE_TEST_SUITE_P(Sizes, CliRoundTripTest,
                         ::testing::Values(TRoundTrip{"EmptyFile", 0, 2},
                                           TRoundTrip{"MorePartsThanBytes", 3, 50},
                                           TRoundTrip{"ExactMultipleOfDiskBuffers", 3 * 262144, 3},
                                           TRoundTrip{"OddSize", 5 * 262144 + 1, 7}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The project lies in proj while the command runs one level above, so the result shows that the
// default is the project's directory and not the current one.
TEST_F(CliTest, SpliceWritesIntoTheProjectDirectoryByDefault) {
    MakeProject(1000, 2);
    const TCliResult r = Run({"splice", "proj/data.spr"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(ReadFile(Dir / "proj/data.bin"), Pattern(1000));
}

// Make puts something unusable at the path Source, or nothing at all, and Reason is the text
// expected after the path in the error.
struct TMissingSource {
    const char* Name;
    std::function<void(const fs::path& Source)> Make;
    const char* Reason;
};

void PrintTo(const TMissingSource& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class CliMissingSourceTest : public CliTest,
                             public ::testing::WithParamInterface<TMissingSource> {};

TEST_P(CliMissingSourceTest, SliceSaysTheSourceCannotBeOpened) {
    GetParam().Make(Dir / "src");
    // Taken after Make has run, so the comparison at the end shows only what the slice itself
    // added or removed.
    const std::vector<std::string> before = Dir.Entries();
    const TCliResult r = Run({"slice", "src"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, "");
    // The error names the path as the user gave it, even where it is a link and the fault lies in
    // what the link points to.
    EXPECT_EQ(r.Err, "Невозможно открыть файл " + Abs("src") + ": " + GetParam().Reason + "\n");
    EXPECT_EQ(Dir.Entries(), before);
}

// The device and the dangling link are reached through symbolic links, so the check has to look at
// the target. A plain blocking open of the FIFO would wait for a writer, so a lost check there
// would show as a hanging test.
INSTANTIATE_TEST_SUITE_P(
    Sources, CliMissingSourceTest,
    ::testing::Values(
        TMissingSource{"NoSuchFile", [](const fs::path&) {}, "Нет такого файла или директории"},
        TMissingSource{"Directory", [](const fs::path& Path) { fs::create_directory(Path); },
                       "это каталог, а не обычный файл"},
        TMissingSource{"Fifo",
                       [](const fs::path& Path) { ASSERT_EQ(::mkfifo(Path.c_str(), 0600), 0); },
                       "это именованный канал, а не обычный файл"},
        TMissingSource{"Device",
                       [](const fs::path& Path) { fs::create_symlink("/dev/null", Path); },
                       "это устройство, а не обычный файл"},
        TMissingSource{"LinkToNothing",
                       [](const fs::path& Path) { fs::create_symlink("gone", Path); },
                       "Нет такого файла или директории"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Both rows slice data.spr; they differ in how the output path leads back to that same file.
struct TOutputIsSource {
    const char* Name;
    const char* Project; // -p argument; the source is data.spr, linked as alias.spr
};

// Only the reason is shown, as in the slicer dialog: the refusal is no interrupted run.

void PrintTo(const TOutputIsSource& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class CliOutputIsSourceTest : public CliTest,
                              public ::testing::WithParamInterface<TOutputIsSource> {};

// --force is given on purpose: it answers questions about replacing files but does not lift this
// refusal.
TEST_P(CliOutputIsSourceTest, SliceRefusesBeforeAnythingIsAskedOrDeleted) {
    WriteFile(Dir / "data.spr", "precious\r\n");
    // A hard link shares the file but not the name, so comparing path strings would miss it and
    // the source would be lost.
    fs::create_hard_link(Dir / "data.spr", Dir / "alias.spr");
    const TCliResult r = Run({"slice", "data.spr", "-p", GetParam().Project, "--force"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "Невозможно разделить файл " + Abs("data.spr") + ": файл " +
                         Abs(GetParam().Project) + " совпадает с разделяемым файлом\n");
    EXPECT_EQ(ReadFile(Dir / "data.spr"), "precious\r\n");
    // Both names must remain and no part may appear, so the refusal has to come before the first
    // deletion or write.
    EXPECT_EQ(Dir.Entries(), (std::vector<std::string>{"alias.spr", "data.spr"}));
}

INSTANTIATE_TEST_SUITE_P(Spellings, CliOutputIsSourceTest,
                         ::testing::Values(TOutputIsSource{"SamePath", "data.spr"},
                                           TOutputIsSource{"HardLink", "alias.spr"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The parameter is whether the replacement is forced; the tests below branch on it, so both
// outcomes start from one setup.
class CliReplaceProjectTest : public CliTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CliReplaceProjectTest, ExistingProjectIsReplacedOnlyWhenForced) {
    const bool force = GetParam();
    // The old project has three parts and the new one two, so no part name is shared. The old
    // parts have to be deleted, as writing the new ones would not cover them.
    MakeProject(10, 3);
    // The source changes between the two runs, so the contents tell which run a part comes from.
    WriteFile(Dir / "data.bin", Pattern(20));
    std::vector<std::string> args{"slice", "data.bin", "-n", "2", "-p", "proj/data.spr"};
    if (force)
        args.push_back("-f");
    const TCliResult r = Run(args);
    if (force) {
        EXPECT_EQ(r.ExitCode, 0);
        EXPECT_EQ(r.Err, "");
        // No "of 3" name may be left over from the old project.
        EXPECT_EQ(Dir.Entries("proj"),
                  (std::vector<std::string>{"data(part 1 of 2 ).spt", "data(part 2 of 2 ).spt",
                                            "data.spr", "data.spr.sha256"}));
        EXPECT_EQ(ReadFile(Dir / "proj/data(part 2 of 2 ).spt"), Pattern(20).substr(10));
    } else {
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, "Проект " + Abs("proj/data.spr") + " уже существует. Заменить его?\n" +
                             NotTerminalHint);
        // Five files are three parts, the project file and its checksum file.
        EXPECT_EQ(Dir.Entries("proj").size(), 5u);
        EXPECT_EQ(ReadFile(Part(3, 3)), Pattern(10).substr(8));
    }
}

INSTANTIATE_TEST_SUITE_P(Force, CliReplaceProjectTest, ::testing::Bool(),
                         [](const auto& Info) { return Info.param ? "Forced" : "NotForced"; });

// The part is read-only and lies in the middle of the list. All five files must still be there
// afterwards, so the attribute is checked before the first old file is removed.
TEST_F(CliTest, ForcedSliceKeepsAnOldProjectWithAReadOnlyPart) {
    MakeProject(10, 3);
    SetReadOnly(Part(2, 3), true);
    const TCliResult r = Run({"slice", "data.bin", "-p", "proj/data", "--force"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "Невозможно перезаписать проект " + Abs("proj/data.spr") +
                         " имеющий файлы с атрибутом Только чтение\nФайл только для чтения: " +
                         Part(2, 3) + "\n");
    EXPECT_EQ(Dir.Entries("proj").size(), 5u);
}

// The link leads to an ordinary file, yet the link itself is what gets refused. Following it would
// overwrite the victim, and deleting it would remove something the program did not make.
TEST_F(CliTest, ForcedSliceRefusesALinkAtTheProjectAndTouchesNothing) {
    WriteFile(Dir / "data.bin", Pattern(10));
    WriteFile(Dir / "victim", "keep me");
    fs::create_symlink(Dir / "victim", Dir / "link.spr");
    const TCliResult r = Run({"slice", "data.bin", "-p", "link.spr", "-f"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, Abs("link.spr") + ": " + NotAPlainFileReason(S_IFLNK) + "\n");
    EXPECT_EQ(ReadFile(Dir / "victim"), "keep me");
    EXPECT_EQ(Dir.Entries(), (std::vector<std::string>{"data.bin", "link.spr", "victim"}));
}

// Relies on two being the default number of parts, as -n is not given. With no project file
// present there is no project to name, so the question lists the part files themselves.
TEST_F(CliTest, PartsWithoutAProjectAreAskedAboutByName) {
    WriteFile(Dir / "data.bin", Pattern(20));
    fs::create_directory(Dir / "proj");
    WriteFile(Part(1, 2), "a");
    WriteFile(Part(2, 2), "b");
    const std::vector<std::string> args{"slice", "data.bin", "-p", "proj/data"};

    const TCliResult asked = Run(args);
    EXPECT_EQ(asked.ExitCode, 1);
    EXPECT_EQ(asked.Err, "Файлы " + Part(1, 2) + ", " + Part(2, 2) +
                             " уже существуют. Заменить их?\n" + NotTerminalHint);
    // The unforced run must leave the old contents alone, because the forced run below starts from
    // the same files.
    EXPECT_EQ(ReadFile(Part(1, 2)), "a");

    std::vector<std::string> forced = args;
    forced.push_back("-f");
    EXPECT_EQ(Run(forced).ExitCode, 0);
    // Joined in order, the two parts give the source back, so neither keeps its old one-byte
    // content.
    EXPECT_EQ(ReadFile(Part(1, 2)) + ReadFile(Part(2, 2)), Pattern(20));
}

// A project that cannot be read gives no usable list of old parts. Only the project file is
// replaced then: other.spt stays because nothing vouches that it belongs to the project, and
// ../victim is not followed.
TEST_F(CliTest, ForcedSliceReplacesAnUnreadableProjectAlone) {
    WriteFile(Dir / "data.bin", Pattern(20));
    fs::create_directory(Dir / "proj");
    WriteFile(Dir / "proj/data.spr", "victim\r\n7\r\n../victim\r\n");
    WriteFile(Dir / "proj/other.spt", "not listed anywhere");
    WriteFile(Dir / "victim", "keep me");
    const TCliResult r = Run({"slice", "data.bin", "-p", "proj/data", "-f"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(Dir.Entries("proj"),
              (std::vector<std::string>{"data(part 1 of 2 ).spt", "data(part 2 of 2 ).spt",
                                        "data.spr", "data.spr.sha256", "other.spt"}));
    EXPECT_EQ(ReadFile(Dir / "victim"), "keep me");
    // The info command exits with 0 only when the project can be read and its parts are there, so
    // this checks the new project as a whole.
    EXPECT_EQ(Run({"info", "proj/data.spr"}).ExitCode, 0);
}

class CliReplaceTargetTest : public CliTest, public ::testing::WithParamInterface<bool> {};

// A refused splice must leave the old target byte for byte, and a forced one must replace it in
// full.
TEST_P(CliReplaceTargetTest, ExistingTargetIsReplacedOnlyWhenForced) {
    const bool force = GetParam();
    MakeProject(100, 2);
    fs::create_directory(Dir / "out");
    WriteFile(Dir / "out/data.bin", "old");
    std::vector<std::string> args{"splice", "proj/data.spr", "--output-dir=out"};
    if (force)
        args.push_back("--force");
    const TCliResult r = Run(args);
    if (force) {
        EXPECT_EQ(r.ExitCode, 0);
        EXPECT_EQ(ReadFile(Dir / "out/data.bin"), Pattern(100));
    } else {
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_EQ(r.Err, "Файл " + Abs("out/data.bin") + " уже существует. Заменить его?\n" +
                             NotTerminalHint);
        EXPECT_EQ(ReadFile(Dir / "out/data.bin"), "old");
    }
    // Holds for both outcomes: the target is the only file in the directory, with no temporary one
    // beside it.
    EXPECT_EQ(Dir.Entries("out"), std::vector<std::string>{"data.bin"});
}

INSTANTIATE_TEST_SUITE_P(Force, CliReplaceTargetTest, ::testing::Bool(),
                         [](const auto& Info) { return Info.param ? "Forced" : "NotForced"; });

// --force answers the question about replacing a file, but a read-only target is refused without a
// question.
TEST_F(CliTest, ForcedSpliceNeverOverwritesAReadOnlyTarget) {
    MakeProject(100, 2);
    WriteFile(Dir / "proj/data.bin", "old");
    SetReadOnly(Dir / "proj/data.bin", true);
    const TCliResult r = Run({"splice", "proj/data.spr", "-f"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "Невозможно перезаписать Файл " + Abs("proj/data.bin") +
                         " имеющий атрибут Только чтение\n");
    EXPECT_EQ(ReadFile(Dir / "proj/data.bin"), "old");
}

TEST_F(CliTest, ForcedSpliceNeverWritesOverItsOwnProjectFile) {
    // A source named p.spr sliced into another directory as p.spr joins back onto its project.
    fs::create_directories(Dir / "src");
    fs::create_directories(Dir / "proj");
    WriteFile(Dir / "src/p.spr", Pattern(100));
    ASSERT_EQ(Run({"slice", "src/p.spr", "-p", "proj/p.spr"}).ExitCode, 0);
    // Read before the splice so that the project file can be compared byte for byte after the
    // refusal.
    const std::string project = ReadFile(Dir / "proj/p.spr");

    const TCliResult r = Run({"splice", "proj/p.spr", "--force"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "Невозможно склеить файл " + Abs("proj/p.spr") +
                         ": он является файлом проекта " + Abs("proj/p.spr") + "\n");
    EXPECT_EQ(ReadFile(Dir / "proj/p.spr"), project);
    // Two parts by default, the project file and its checksum file make four.
    EXPECT_EQ(Dir.Entries("proj").size(), 4u);
}

// The first and the last part are removed and the middle one kept, so the check has to go on past
// its first finding. The messages follow the order of the parts in the project.
TEST_F(CliTest, SpliceNamesEveryMissingPartInOrderAndWritesNothing) {
    MakeProject(100, 3);
    fs::remove(Part(1, 3));
    fs::remove(Part(3, 3));
    const TCliResult r = Run({"splice", "proj/data.spr"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "Файл " + Part(1, 3) + " не найден\n" + "Файл " + Part(3, 3) + " не найден\n" +
                         "Склеивание файла прервано\n");
    // There is no data.bin in the list: the missing parts are found before output is left behind.
    EXPECT_EQ(Dir.Entries("proj"),
              (std::vector<std::string>{"data(part 2 of 3 ).spt", "data.spr", "data.spr.sha256"}));
}

// The output directory has to exist already; the refusal names it by its full path although it was
// given as a relative one.
TEST_F(CliTest, SpliceRefusesAMissingOutputDirectory) {
    MakeProject(100, 2);
    const TCliResult r = Run({"splice", "proj/data.spr", "-o", "nowhere"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "Директория " + Abs("nowhere") + " не найдена\n");
}

// The expected message is kept in two pieces because the full path between them is known only once
// the temporary directory exists.
struct TProjectRefusal {
    const char* Name;
    const char* Command;
    const char* File;
    const char* Message; // before the file's full path
    const char* After;   // after it
};

void PrintTo(const TProjectRefusal& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class CliProjectRefusalTest : public CliTest,
                              public ::testing::WithParamInterface<TProjectRefusal> {};

// notes.txt is written for the rows about a missing project too, so the final check covers them
// all. It matters most for delete, which must not remove a file that is not a project.
TEST_P(CliProjectRefusalTest, RefusesWithTheDialogsText) {
    WriteFile(Dir / "notes.txt", "not a project\r\n");
    const TCliResult r = Run({GetParam().Command, GetParam().File});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, GetParam().Message + Abs(GetParam().File) + GetParam().After + "\n");
    EXPECT_EQ(ReadFile(Dir / "notes.txt"), "not a project\r\n");
}

const char* const NotMain = " не является главным файлом проекта";
INSTANTIATE_TEST_SUITE_P(
    Commands, CliProjectRefusalTest,
    ::testing::Values(
        TProjectRefusal{"SpliceOther", "splice", "notes.txt", "Файл ", NotMain},
        TProjectRefusal{"DeleteOther", "delete", "notes.txt", "Файл ", NotMain},
        TProjectRefusal{"InfoOther", "info", "notes.txt", "Файл ", NotMain},
        TProjectRefusal{"SpliceMissing", "splice", "gone.spr", "Файл проекта ", " не найден"},
        TProjectRefusal{"DeleteMissing", "delete", "gone.spr", "Файл проекта ", " не найден"},
        TProjectRefusal{"InfoMissing", "info", "gone.spr", "Файл проекта ", " не найден"},
        TProjectRefusal{"VerifyOther", "verify", "notes.txt", "Файл ", NotMain},
        TProjectRefusal{"VerifyMissing", "verify", "gone.spr", "Файл проекта ", " не найден"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The third argument limits the run to 10000 bytes, far below the 50000 that each of the two parts
// needs. This makes a write fail without a disk that is really full, and the reason expected is
// the system's "file too large".
TEST_F(CliTest, SliceOnAFullDiskReportsTheErrorAndLeavesNothing) {
    WriteFile(Dir / "data.bin", Pattern(100000));
    const TCliResult r = RunCli({"slice", "data.bin"}, Dir.Path(), 10000);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, "");
    // Only the beginning and the end of the text are compared, so whatever stands between the
    // part's name and the reason is left open.
    EXPECT_TRUE(r.Err.starts_with("Разделение файла прервано\n" + Abs("dataBin(part 1 of 2 ).spt")))
        << r.Err;
    EXPECT_TRUE(r.Err.ends_with(": Файл слишком велик\nФайлы такого размера не помещаются на это "
                                "устройство: выберите больше частей или другую папку для "
                                "проекта\n"))
        << r.Err;
    // The unfinished part has to be cleaned up as well, which leaves just the source.
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"data.bin"});
}

TEST_F(CliTest, SpliceOnAFullDiskKeepsTheOldTarget) {
    // The project is made without the limit; only the splice below runs under it, and its
    // 100000-byte result cannot fit.
    MakeProject(100000, 2);
    fs::create_directory(Dir / "out");
    WriteFile(Dir / "out/data.bin", "old");
    const TCliResult r = RunCli({"splice", "proj/data.spr", "-o", "out", "-f"}, Dir.Path(), 10000);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, "");
    // The path is checked only up to the directory, since the file being written need not bear the
    // target's final name.
    EXPECT_TRUE(r.Err.starts_with("Склеивание файла прервано\n" + Abs("out") + "/")) << r.Err;
    EXPECT_TRUE(r.Err.ends_with(": Файл слишком велик\nФайл такого размера не помещается на это "
                                "устройство: выберите другую папку\n"))
        << r.Err;
    EXPECT_EQ(Dir.Entries("out"), std::vector<std::string>{"data.bin"});
    // The old target may be replaced only after the new one is complete, so a failed write has to
    // leave it untouched.
    EXPECT_EQ(ReadFile(Dir / "out/data.bin"), "old");
}

// A command that a fault stops says what the window program's box says: the interruption, the
// error's own text naming the file, and what to do about it, each on a line of its own.
struct TFailureAdvice {
    const char* Name;
    // Sets up the fault, runs the command and hands back its result; a row therefore carries its
    // whole scenario.
    std::function<TCliResult(const TTempDir& Dir)> Fail;
    const char* Header; // how the first line begins
    const char* Named;  // the file the error's own text names, in Dir
    const char* Advice;
};

void PrintTo(const TFailureAdvice& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class CliFailureAdviceTest : public CliTest,
                             public ::testing::WithParamInterface<TFailureAdvice> {};

// Checks the three lines separately, because the middle one holds a system reason and possibly a
// file name that the row does not spell out.
TEST_P(CliFailureAdviceTest, SaysWhatToDoBeneathTheReason) {
    const TFailureAdvice& c = GetParam();
    const TCliResult r = c.Fail(Dir);
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    EXPECT_EQ(r.Out, "");
    std::vector<std::string> lines;
    std::istringstream err(r.Err);
    // getline yields no extra empty line for the final line end, so the count below is that of the
    // printed lines.
    for (std::string line; std::getline(err, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << r.Err;
    EXPECT_TRUE(lines[0].starts_with(c.Header)) << r.Err;
    EXPECT_NE(lines[1].find(Dir / c.Named), std::string::npos) << r.Err;
    EXPECT_EQ(lines[2], c.Advice);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CliFailureAdviceTest,
    ::testing::Values(
        TFailureAdvice{
            "RepairWherePermissionIsCleared",
            [](const TTempDir& Dir) {
                WriteFile(Dir / "data.bin", Pattern(300001));
                fs::create_directory(Dir / "proj");
                // One recovery file is made along with the three parts, so the single part removed
                // next can be rebuilt and the repair gets as far as writing.
                RunCli({"slice", "data.bin", "-n", "3", "-r", "1", "-p", "proj/data"}, Dir.Path());
                fs::remove(Dir / "proj/data(part 2 of 3 ).spt");
                // nobody reads the project but may write nothing beside it
                const fs::perms readable = fs::perms::owner_all | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec;
                // Mode 0755 on both levels: without the execute bit on the outer directory nobody
                // could not reach proj at all, and the failure would be one of reading instead of
                // writing.
                fs::permissions(Dir.Path(), readable);
                fs::permissions(Dir / "proj", readable);
                // The result comes back as one string, so the exit code goes on the first line and
                // the printed text after it.
                const std::string report = RunAsNobody([&] {
                    const TCliResult r = RunCli({"repair", Dir / "proj/data.spr"}, Dir.Path());
                    // what it printed on standard output shows as an extra line
                    return std::to_string(r.ExitCode) + "\n" + r.Err + r.Out;
                });
                TCliResult r;
                // stoi stops at the line end: "1\ntext" gives exit code 1, and everything after
                // the first line end becomes Err. Out stays empty here, so stray standard output
                // is caught by the line count in the test.
                r.ExitCode = std::stoi(report);
                r.Err = report.substr(report.find('\n') + 1);
                return r;
            },
            "Восстановление проекта прервано", "proj/",
            "Проверьте права доступа к названному файлу и его папке"},
        TFailureAdvice{"DeleteOfAProjectAnotherRunHolds",
                       [](const TTempDir& Dir) {
                           WriteFile(Dir / "data.bin", Pattern(100));
                           RunCli({"slice", "data.bin"}, Dir.Path());
                           // The lock is released only when the function returns, so it is still
                           // held while the delete runs.
                           const TRunLock held(Dir / "dataBin.spr", TLockKind::Shared, "");
                           return RunCli({"delete", "dataBin.spr"}, Dir.Path());
                       },
                       "Невозможно удалить проект ", "dataBin.spr",
                       "Дождитесь окончания другого запуска и повторите"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The source lies outside proj, so an empty proj together with an intact data.bin shows that
// exactly the project's own files went. The directory itself stays.
TEST_F(CliTest, DeleteRemovesTheWholeProjectAndKeepsTheSource) {
    MakeProject(100, 3);
    const TCliResult r = Run({"delete", "proj/data.spr"});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, "Проект " + Abs("proj/data.spr") + " успешно удалён\n");
    EXPECT_EQ(r.Err, "");
    EXPECT_TRUE(Dir.Entries("proj").empty());
    EXPECT_EQ(ReadFile(Dir / "data.bin"), Pattern(100));
}

TEST_F(CliTest, DeleteWithTrashMovesEveryFileToTheDesktopTrash) {
    MakeProject(100, 3);
    // The trash is placed inside the temporary directory. That keeps the test away from the user's
    // own trash and on the project's file system, which a move by rename needs.
    const std::string data = Dir / "data";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    const TCliResult r = Run({"delete", "proj/data.spr", "--trash"});
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, "Проект " + Abs("proj/data.spr") +
                         " успешно удалён\nЕго файлы перемещены в корзину\n");
    EXPECT_EQ(r.Err, "");
    EXPECT_TRUE(Dir.Entries("proj").empty());
    // The checksum file goes to the trash with the rest, and the names are unchanged because this
    // trash was empty before.
    EXPECT_EQ(Dir.Entries("data/Trash/files"),
              (std::vector<std::string>{"data(part 1 of 3 ).spt", "data(part 2 of 3 ).spt",
                                        "data(part 3 of 3 ).spt", "data.spr", "data.spr.sha256"}));
    // One info file for each of the five files moved.
    EXPECT_EQ(Dir.Entries("data/Trash/info").size(), 5u);
}

// No project exists here, which elsewhere gives exit status 1; status 2 shows that the command
// line is judged before files are looked at. The second line shows that --trash takes no value.
TEST_F(CliTest, TrashIsAnOptionOfDeleteOnly) {
    EXPECT_EQ(Run({"info", "proj/data.spr", "--trash"}).ExitCode, 2);
    EXPECT_EQ(Run({"delete", "proj/data.spr", "--trash=yes"}).ExitCode, 2);
}

// The last part is the read-only one. A delete that checked files one by one while removing them
// would already have lost the others by then.
TEST_F(CliTest, DeleteKeepsEveryFileWhenOnePartIsReadOnly) {
    MakeProject(100, 3);
    SetReadOnly(Part(3, 3), true);
    const TCliResult r = Run({"delete", "proj/data.spr"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "Невозможно удалить проект " + Abs("proj/data.spr") +
                         " имеющий файлы с атрибутом Только чтение\nФайл только для чтения: " +
                         Part(3, 3) + "\n");
    EXPECT_EQ(Dir.Entries("proj").size(), 5u);
}

// An immutable part cannot be deleted, even by root; file systems without the flag skip.
TEST_F(CliTest, AFailedDeleteGivesTheSystemsReason) {
    MakeProject(100, 3);
    // A named object, so that it lasts until the end of the test and the part is still immutable
    // while the delete runs.
    const TImmutableFile immutable(Part(2, 3));
    if (!immutable.Made())
        GTEST_SKIP() << "the file system does not let us make a file immutable";
    const TCliResult r = Run({"delete", "proj/data.spr"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "Невозможно удалить проект " + Abs("proj/data.spr") + "\n" + Part(2, 3) +
                         ": " + SystemErrorText(EPERM) + "\n");
    // The project file must outlive a failed delete, as it is the only list of which parts belong
    // together.
    EXPECT_TRUE(fs::exists(Dir / "proj/data.spr"));
}

// Runs splice, delete and info on the same project, as each of them reads the part list and could
// be led outside the directory by it.
TEST_F(CliTest, AProjectNamingAFileOutsideItsDirectoryIsNeverFollowed) {
    fs::create_directory(Dir / "proj");
    WriteFile(Dir / "victim", "keep me");
    // The size of 7 matches the victim's "keep me", so a wrong size cannot be the reason for the
    // refusal; the "../" in the part name is.
    WriteFile(Dir / "proj/evil.spr", "victim\r\n7\r\n../victim\r\n");
    const std::string project = Abs("proj/evil.spr");

    const TCliResult spliced = Run({"splice", "proj/evil.spr", "-f"});
    EXPECT_EQ(spliced.ExitCode, 1);
    // Only the first line is fixed here and below; the detailed reason after it may change without
    // breaking the test.
    EXPECT_TRUE(spliced.Err.starts_with("Ошибка при чтении файла проекта: " + project + "\n"))
        << spliced.Err;
    const TCliResult deleted = Run({"delete", "proj/evil.spr"});
    EXPECT_EQ(deleted.ExitCode, 1);
    EXPECT_TRUE(deleted.Err.starts_with("Невозможно удалить проект " + project + "\n"))
        << deleted.Err;
    const TCliResult info = Run({"info", "proj/evil.spr"});
    EXPECT_EQ(info.ExitCode, 1);
    EXPECT_EQ(info.Out, "");
    EXPECT_TRUE(info.Err.starts_with("Ошибка при чтении файла проекта: " + project + "\n"))
        << info.Err;

    EXPECT_EQ(ReadFile(Dir / "victim"), "keep me");
    // The delete must not remove evil.spr either, and the forced splice must not have written a
    // file named victim into proj.
    EXPECT_EQ(Dir.Entries("proj"), std::vector<std::string>{"evil.spr"});
}

TEST_F(CliTest, InfoListsTheProjectAndMarksMissingParts) {
    fs::create_directory(Dir / "proj");
    WriteFile(Dir / "Documents.zip", "");
    // Enlarges the empty file without writing its contents, which is quick: 3540 * 1024 = 3624960
    // bytes, shown as 3540 KB and 3540 / 1024 = 3.46 MB.
    fs::resize_file(Dir / "Documents.zip", 3540 * 1024);
    ASSERT_EQ(Run({"slice", "Documents.zip", "-n", "3", "-p", "proj/DocumentsZip"}).ExitCode, 0);
    // Shared by both runs below, as a missing part changes only its mark in the list.
    const std::string head = "Файл проекта: " + Abs("proj/DocumentsZip.spr") + "\n" +
                             "Имя файла: Documents.zip\n" + "Размер файла: 3540 KB (3.46 MB)\n" +
                             "Директория: " + Abs("proj") + "/\n" +
                             "Контрольные суммы: есть (DocumentsZip.spr.sha256)\n";

    const TCliResult complete = Run({"info", "proj/DocumentsZip.spr"});
    EXPECT_EQ(complete.ExitCode, 0);
    EXPECT_EQ(complete.Err, "");
    EXPECT_EQ(complete.Out, head + "[x] DocumentsZip(part 1 of 3 ).spt\n"
                                   "[x] DocumentsZip(part 2 of 3 ).spt\n"
                                   "[x] DocumentsZip(part 3 of 3 ).spt\n");

    fs::remove(Dir / "proj/DocumentsZip(part 2 of 3 ).spt");
    const TCliResult incomplete = Run({"info", "proj/DocumentsZip.spr"});
    // A missing part is told by the exit status and its empty brackets; nothing goes to standard
    // error, so scripts can rely on the status alone.
    EXPECT_EQ(incomplete.ExitCode, 1);
    EXPECT_EQ(incomplete.Err, "");
    EXPECT_EQ(incomplete.Out, head + "[x] DocumentsZip(part 1 of 3 ).spt\n"
                                     "[ ] DocumentsZip(part 2 of 3 ).spt\n"
                                     "[x] DocumentsZip(part 3 of 3 ).spt\n");
}

TEST_F(CliTest, NamesFromAProjectNeverReachTheTerminalRaw) {
    // A title-setting escape in the original name, and a CR that would draw "[x]" over the
    // mark of a missing part.
    WriteFile(Dir / "evil.spr", "\x1b]0;owned\x07\x1b[2J.bin\r\n4\r\nmissing\r[x] part.spt\r\n");
    // All four commands that read a project print something about it, so each is tried on the same
    // names.
    for (const char* command : {"info", "verify", "splice", "delete"}) {
        const TCliResult r = Run({command, "evil.spr"});
        EXPECT_EQ(r.ExitCode, 1) << command; // such names make the project unreadable
        // Both streams are searched, as a raw byte would reach the terminal through either.
        for (const std::string& printed : {r.Out, r.Err}) {
            EXPECT_EQ(printed.find('\x1b'), std::string::npos) << command << ": " << printed;
            EXPECT_EQ(printed.find('\r'), std::string::npos) << command << ": " << printed;
        }
    }
    // Names from the command line are covered too, not only those read from a project. The ESC
    // byte comes out as the four characters \x1b, while the printable "[2Jy" after it stays as it
    // is.
    const TCliResult missing = Run({"slice", "x\x1b[2Jy"});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_EQ(missing.Err, "Невозможно открыть файл " + Abs("x") +
                               "\\x1b[2Jy: Нет такого файла или "
                               "директории\n");
}

// A command line that has to be refused for its form alone, whatever files exist.
struct TUsage {
    const char* Name;
    std::vector<std::string> Args;
};

void PrintTo(const TUsage& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class CliUsageTest : public CliTest, public ::testing::WithParamInterface<TUsage> {};

// data.bin is present, so a row that uses it cannot fail merely because the source is missing. The
// listing at the end shows that nothing was written before the refusal.
TEST_P(CliUsageTest, WrongUsageExitsWithTwoAndShowsTheUsage) {
    WriteFile(Dir / "data.bin", Pattern(10));
    const TCliResult r = Run(GetParam().Args);
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_TRUE(r.Err.starts_with("fileslicer-cli: ")) << r.Err;
    // Looks for the splice line whichever command was misused, so the usage shown covers more than
    // the command at hand.
    EXPECT_NE(r.Err.find("fileslicer-cli splice PROJECT"), std::string::npos) << r.Err;
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"data.bin"});
}

// The rows with 1 and 51 parts mark the limits from outside, while 2 and 50 parts are accepted in
// the round trips above. "3x" shows that a number followed by other characters is refused, and
// a.spr need not exist, since its rows fail on their options.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, CliUsageTest,
    ::testing::Values(TUsage{"NoCommand", {}}, TUsage{"UnknownCommand", {"cut", "data.bin"}},
                      TUsage{"NoSource", {"slice"}},
                      TUsage{"TwoSources", {"slice", "data.bin", "other"}},
                      TUsage{"OnePart", {"slice", "data.bin", "-n", "1"}},
                      TUsage{"FiftyOneParts", {"slice", "data.bin", "--parts=51"}},
                      TUsage{"PartsNotANumber", {"slice", "data.bin", "-n", "3x"}},
                      TUsage{"PartsWithoutValue", {"slice", "data.bin", "-n"}},
                      TUsage{"UnknownOption", {"slice", "data.bin", "-x"}},
                      TUsage{"OptionOfAnotherCommand", {"splice", "a.spr", "-n", "3"}},
                      TUsage{"ForceOnDelete", {"delete", "a.spr", "--force"}},
                      TUsage{"EmptyPath", {"info", ""}},
                      TUsage{"VersionWithMore", {"--version", "slice"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(CliTest, HelpAndVersionGoToStandardOutput) {
    const TCliResult help = Run({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_EQ(help.Err, "");
    // Only one line of the help is fixed, so the rest can be reworded freely.
    EXPECT_NE(help.Out.find("fileslicer-cli slice SOURCE [-n|--parts N]"), std::string::npos);

    const TCliResult version = Run({"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    // Compared in full, so this text has to be updated together with the program's version.
    EXPECT_EQ(version.Out, "fileslicer-cli 1.4.0.0\n");
    EXPECT_EQ(version.Err, "");
}

} // namespace
