// fileslicer-cli under injected faults: a library loaded with LD_PRELOAD makes writes move
// only part of their bytes, closes and syncs report I/O errors, unnamed files unsupported,
// and records the order of syncs and renames.

#include "CliTestSupport.h"
#include "OneProcessor.h"
#include "RunProgram.h"
#include "TestFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// Loads the fault library into the programs spawned while the object lives, with one of its
// settings (environment variables, which the spawned program inherits).
class TFaults {
public:
    TFaults(const std::string& Name, const std::string& Value) {
        Set("LD_PRELOAD", FS_FAULT_SHIM);
        // A sanitizer build wants its runtime first; the library only wraps libc calls.
        const char* asan = std::getenv("ASAN_OPTIONS");
        Set("ASAN_OPTIONS", (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0");
        Set(Name, Value);
    }
    ~TFaults() {
        for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it)
            it->second ? ::setenv(it->first.c_str(), it->second->c_str(), 1)
                       : ::unsetenv(it->first.c_str());
    }
    TFaults(const TFaults&) = delete;
    TFaults& operator=(const TFaults&) = delete;

private:
    void Set(const std::string& Name, const std::string& Value) {
        const char* old = std::getenv(Name.c_str());
        FSaved.emplace_back(Name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(Name.c_str(), Value.c_str(), 1);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

const std::string Project = "dataBin.spr";
const std::string Part1 = "dataBin(part 1 of 2 ).spt";
const std::string Part2 = "dataBin(part 2 of 2 ).spt";
const std::string Checksums = "dataBin.spr.sha256";
const std::size_t Size = 50001;

class CliFaultTest : public ::testing::Test {
protected:
    TCliResult Run(const std::vector<std::string>& Args) { return RunCli(Args, Dir.Path()); }
    std::string Abs(const std::string& Name) const { return Dir / Name; }
    void SliceWithoutFaults() {
        WriteFile(Dir / "data.bin", Pattern(Size));
        ASSERT_EQ(Run({"slice", "data.bin"}).ExitCode, 0);
        fs::rename(Dir / "data.bin", Dir / "original.bin");
    }

    TTempDir Dir;
};

TEST_F(CliFaultTest, PartialWritesAreRetriedAndTheProjectIsSound) {
    WriteFile(Dir / "data.bin", Pattern(Size));
    {
        const TFaults faults("FSHIM_WRITE_MAX", "7");
        const TCliResult r = Run({"slice", "data.bin"});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
    }
    EXPECT_EQ(ReadFile(Dir / Project), "data.bin\r\n50001\r\n" + Part1 + "\r\n" + Part2 + "\r\n");
    EXPECT_EQ(ReadFile(Dir / Part1) + ReadFile(Dir / Part2), Pattern(Size));

    fs::remove(Dir / "data.bin");
    const TFaults faults("FSHIM_WRITE_MAX", "3");
    const TFaults throughWrites("FSHIM_COPY_RANGE_ERRNO", std::to_string(ENOSYS));
    const TCliResult r = Run({"splice", Project});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(ReadFile(Dir / "data.bin"), Pattern(Size));
}

struct TCloseCase {
    const char* Name;
    int FailingClose;  // counting closes of files open for writing
    const char* Named; // the file the error names
};

void PrintTo(const TCloseCase& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class CliCloseErrorTest : public CliFaultTest, public ::testing::WithParamInterface<TCloseCase> {};

// A file is closed only once it is on the disk and named: whichever close fails, the slice
// fails, names the file, and leaves nothing.
TEST_P(CliCloseErrorTest, FailsTheSliceAndLeavesNothing) {
    WriteFile(Dir / "data.bin", Pattern(Size));
    const TFaults faults("FSHIM_CLOSE_EIO", std::to_string(GetParam().FailingClose));
    const TCliResult r = Run({"slice", "data.bin"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find(Abs(GetParam().Named) + ": Ошибка ввода-вывода"), std::string::npos)
        << r.Err;
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"data.bin"});
}

INSTANTIATE_TEST_SUITE_P(Closes, CliCloseErrorTest,
                         ::testing::Values(TCloseCase{"NamedPartOne", 1, Part1.c_str()},
                                           TCloseCase{"NamedPartTwo", 2, Part2.c_str()},
                                           TCloseCase{"NamedChecksumFile", 3, Checksums.c_str()},
                                           TCloseCase{"NamedProject", 4, Project.c_str()}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The joined file is on the disk before it replaces the old target.
TEST_F(CliFaultTest, TheJoinedFileIsSyncedBeforeItReplacesTheTarget) {
    SliceWithoutFaults();
    WriteFile(Dir / "data.bin", "old target");
    {
        const TFaults faults("FSHIM_LOG", Abs("log"));
        const TCliResult r = Run({"splice", Project, "--force"});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
    }
    EXPECT_EQ(ReadFile(Dir / "data.bin"), Pattern(Size));
    struct stat st {};
    ASSERT_EQ(::stat(Abs("data.bin").c_str(), &st), 0);
    std::istringstream log(ReadFile(Dir / "log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    const auto synced =
        std::find(lines.begin(), lines.end(), "fdatasync " + std::to_string(st.st_ino));
    const auto replaced = std::find(lines.begin(), lines.end(), "rename " + Abs("data.bin"));
    ASSERT_NE(synced, lines.end()) << ReadFile(Dir / "log");
    ASSERT_NE(replaced, lines.end()) << ReadFile(Dir / "log");
    EXPECT_LT(synced, replaced);
}

// Every file of a slice is forced to the disk once, and before it gets its name.
TEST_F(CliFaultTest, EachSlicedFileIsSyncedOnceBeforeItIsNamed) {
    WriteFile(Dir / "data.bin", Pattern(Size));
    {
        const TFaults faults("FSHIM_LOG", Abs("log"));
        const TCliResult r = Run({"slice", "data.bin"});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
    }
    std::istringstream log(ReadFile(Dir / "log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    for (const std::string& file : {Part1, Part2, Checksums, Project}) {
        struct stat st {};
        ASSERT_EQ(::stat(Abs(file).c_str(), &st), 0) << file;
        const std::string synced = "fdatasync " + std::to_string(st.st_ino);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), synced), 1) << file;
        const auto named = std::find_if(lines.begin(), lines.end(), [&](const std::string& Line) {
            return Line == "linkat " + Abs(file) || Line == "rename " + Abs(file);
        });
        ASSERT_NE(named, lines.end()) << ReadFile(Dir / "log");
        EXPECT_LT(std::find(lines.begin(), lines.end(), synced), named) << file;
    }
}

// The log's lines, in order.
std::vector<std::string> LogLines(const std::string& Path) {
    std::istringstream log(ReadFile(Path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    return lines;
}

// Expects the file Path to have been forced to the disk before it got its name.
void ExpectSyncedBeforeNamed(const std::vector<std::string>& Lines, const std::string& Path) {
    struct stat st {};
    ASSERT_EQ(::stat(Path.c_str(), &st), 0) << Path;
    const auto named = std::find_if(Lines.begin(), Lines.end(), [&](const std::string& Line) {
        return Line == "rename " + Path || Line == "linkat " + Path;
    });
    ASSERT_NE(named, Lines.end()) << Path;
    const auto synced = std::find(std::make_reverse_iterator(named), Lines.rend(),
                                  "fdatasync " + std::to_string(st.st_ino));
    EXPECT_NE(synced, Lines.rend()) << Path << " is named before it is on the disk";
}

// Whatever lanes and threads write and sync, each output of a slice, of a verified join and of
// a join that rebuilds a lost part is on the disk before it is named.
TEST_F(CliFaultTest, EveryOutputIsSyncedBeforeItIsNamed) {
    const std::string source = Pattern((3 << 20) + 5);
    WriteFile(Dir / "data.bin", source);
    for (const std::string recovery : {"0", "1"}) {
        const std::string log = Abs("slice" + recovery + ".log");
        {
            const TFaults faults("FSHIM_LOG", log);
            const TCliResult r = Run({"slice", "data.bin", "-n", "3", "-r", recovery, "--force"});
            ASSERT_EQ(r.ExitCode, 0) << r.Err;
        }
        for (const std::string& name : Dir.Entries())
            if (name.starts_with("dataBin"))
                ExpectSyncedBeforeNamed(LogLines(log), Abs(name));
    }
    fs::rename(Dir / "data.bin", Dir / "original.bin");

    const std::vector<std::string> lost = {"", "dataBin(part 2 of 3 ).spt"};
    for (const std::string& part : lost) {
        if (!part.empty())
            fs::remove(Dir / part); // rebuilt from the recovery file while joining
        const std::string log = Abs("join" + std::to_string(part.size()) + ".log");
        {
            const TFaults faults("FSHIM_LOG", log);
            const TCliResult r = Run({"splice", "dataBin.spr", "--force"});
            ASSERT_EQ(r.ExitCode, 0) << r.Err;
        }
        EXPECT_EQ(ReadFile(Dir / "data.bin"), source);
        ExpectSyncedBeforeNamed(LogLines(log), Abs("data.bin"));
    }
}

// Many small parts: their forcings are held back and asked for in batches (some while the copy
// goes on, the rest at its end), yet each part is forced exactly once, before it is named.
TEST_F(CliFaultTest, EachOfManySmallPartsIsSyncedOnceBeforeItIsNamed) {
    constexpr int Parts = 150; // several batches, and a remainder left for the end
    WriteFile(Dir / "data.bin", Pattern(Parts * 1000));
    {
        const TFaults faults("FSHIM_LOG", Abs("log"));
        const TCliResult r = Run({"slice", "data.bin", "-s", "1000"});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
    }
    const std::vector<std::string> lines = LogLines(Abs("log"));
    int parts = 0;
    for (const std::string& name : Dir.Entries()) {
        if (!name.ends_with(".spt"))
            continue;
        ++parts;
        struct stat st {};
        ASSERT_EQ(::stat(Abs(name).c_str(), &st), 0) << name;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "fdatasync " + std::to_string(st.st_ino)),
                  1)
            << name;
        ExpectSyncedBeforeNamed(lines, Abs(name));
    }
    EXPECT_EQ(parts, Parts);
}

// A sync that fails keeps the old target, and the error names the target.
TEST_F(CliFaultTest, AFailedSyncKeepsTheOldTargetAndNamesIt) {
    SliceWithoutFaults();
    WriteFile(Dir / "data.bin", "old target");
    const TFaults faults("FSHIM_FDATASYNC_EIO", "1");
    const TCliResult r = Run({"splice", Project, "--force"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find(Abs("data.bin") + ": Ошибка ввода-вывода"), std::string::npos) << r.Err;
    EXPECT_EQ(ReadFile(Dir / "data.bin"), "old target");
    EXPECT_EQ(Dir.Entries(), (std::vector<std::string>{"data.bin", Part1, Part2, Project, Checksums,
                                                       "original.bin"}));
}

// A large part is sent to the disk while it is written; a write error the system reports
// to one of those calls alone (and no longer to the final flush) still fails the run,
// leaving nothing.
TEST_F(CliFaultTest, AnErrorMetWhileWritingFailsTheRun) {
    const std::size_t large = std::size_t{40} << 20;
    WriteFile(Dir / "data.bin", Pattern(large));
    const TFaults faults("FSHIM_SYNC_RANGE_EIO_ONCE", "1");
    const TCliResult r = Run({"slice", "data.bin"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("Ошибка ввода-вывода"), std::string::npos) << r.Err;
    EXPECT_EQ(Dir.Entries(), (std::vector<std::string>{"data.bin"}));
}

// Where the file system has no unnamed files, hidden named ones stand in and go.
TEST_F(CliFaultTest, WithoutUnnamedFilesBothRunsLeaveNoHiddenFile) {
    const TFaults faults("FSHIM_NO_TMPFILE", "1");
    SliceWithoutFaults();
    WriteFile(Dir / "data.bin", "old target");
    const TCliResult r = Run({"splice", Project, "--force"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(ReadFile(Dir / "data.bin"), Pattern(Size));
    EXPECT_EQ(Dir.Entries(), (std::vector<std::string>{"data.bin", Part1, Part2, Project, Checksums,
                                                       "original.bin"}));
}

// Runs the companion with standard output on /dev/full; returns its exit status.
int RunWithStandardOutputFull(const std::vector<std::string>& Args, const fs::path& WorkDir) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, WorkDir.c_str());
    std::vector<std::string> argv{FILESLICER_CLI};
    argv.insert(argv.end(), Args.begin(), Args.end());
    std::vector<std::string> env = ChildEnvironment();
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, FILESLICER_CLI, &actions, nullptr,
                                      Pointers(argv).data(), Pointers(env).data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(CliFaultTest, AFullStandardOutputGivesAFailureStatus) {
    WriteFile(Dir / "data.bin", Pattern(Size));
    EXPECT_NE(RunWithStandardOutputFull({"slice", "data.bin"}, Dir.Path()), 0);
    EXPECT_NE(RunWithStandardOutputFull({"info", Project}, Dir.Path()), 0);
    EXPECT_NE(RunWithStandardOutputFull({"--help"}, Dir.Path()), 0);
}

// The bytes that copy_file_range calls moved, as the log lists them.
std::size_t KernelCopied(const std::string& Log) {
    std::istringstream lines(Log);
    std::size_t copied = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("copy_file_range "))
            copied += std::stoul(line.substr(16));
    return copied;
}

// Every join lets the kernel copy the bytes; a verified one hashes them as the joined file holds
// them.
TEST_F(CliFaultTest, EveryJoinCopiesInTheKernel) {
    SliceWithoutFaults();
    const TProgramResult sums = RunProgram({"sha256sum", Part1, Part2}, Dir.Path());
    ASSERT_EQ(sums.ExitCode, 0) << sums.Output;
    WriteFile(Dir / (Project + ".sha256"), sums.Output);
    for (const bool verify : {false, true}) {
        fs::remove(Dir / "data.bin");
        fs::remove(Dir / "log");
        const TFaults faults("FSHIM_LOG", Abs("log"));
        std::vector<std::string> args{"splice", Project};
        if (!verify)
            args.push_back("--no-verify");
        const TCliResult r = Run(args);
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(ReadFile(Dir / "data.bin"), Pattern(Size));
        EXPECT_EQ(KernelCopied(ReadFile(Dir / "log")), Size) << verify;
    }
}

// A part taken away while the join runs: the failure names it and says to put it back. The
// companion runs on one processor (it inherits this thread's), so its one lane opens part 3 only
// after part 1's copy, which the test holds until part 3 is gone.
TEST_F(CliFaultTest, APartTakenAwayMidJoinIsNamedWithWhatToDo) {
    WriteFile(Dir / "data.bin", Pattern(300001));
    ASSERT_EQ(Run({"slice", "data.bin", "-n", "3"}).ExitCode, 0);
    fs::create_directory(Dir / "out");
    const std::string fifo = Abs("hold");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    std::optional<TCliResult> r;
    {
        const TFaults held("FSHIM_HOLD_COPY_RANGE", fifo);
        const TFaults logged("FSHIM_LOG", Abs("log"));
        std::optional<TCliProcess> cli;
        {
            const TOneProcessor oneLane; // the child inherits it
            cli.emplace(std::vector<std::string>{"splice", "dataBin.spr", "-o", "out"}, Dir.Path());
        }
        EXPECT_TRUE(WaitUntil([&] {
            return fs::exists(Dir / "log") &&
                   ReadFile(Dir / "log").find("hold copy_file_range") != std::string::npos;
        }));
        fs::remove(Dir / "dataBin(part 3 of 3 ).spt");
        ::unlink(fifo.c_str());                   // the copies from now on go through at once
        EXPECT_EQ(::write(writer, "xxxx", 4), 4); // and every held one is let go
        r = cli->Wait();
    }
    ::close(writer);
    EXPECT_NE(r->ExitCode, 0);
    std::istringstream err(r->Err);
    std::vector<std::string> lines;
    for (std::string line; std::getline(err, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << r->Err;
    EXPECT_TRUE(lines[0].starts_with("Склеивание файла прервано")) << r->Err;
    EXPECT_NE(lines[1].find(Abs("dataBin(part 3 of 3 ).spt") + ": Нет такого файла"),
              std::string::npos)
        << r->Err;
    EXPECT_EQ(lines[2], "Верните названный файл на место или скопируйте его заново и повторите");
    EXPECT_TRUE(Dir.Entries("out").empty());
}

struct TCopyRangeFault {
    const char* Name;
    const char* Setting;
    int Value;
    const char* Named; // the file the error names; nullptr: the join goes on through memory
};

void PrintTo(const TCopyRangeFault& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class CliCopyRangeTest : public CliFaultTest,
                         public ::testing::WithParamInterface<TCopyRangeFault> {};

// Where the kernel cannot copy, the join goes on through memory, verified or not; a real fault
// stops it, naming the file, and keeps the old target.
TEST_P(CliCopyRangeTest, FallsBackOnlyWhereTheKernelCannotCopy) {
    const TCopyRangeFault& c = GetParam();
    SliceWithoutFaults();
    for (const bool verify : {false, true}) {
        SCOPED_TRACE(verify ? "verified" : "not verified");
        WriteFile(Dir / "data.bin", "old target");
        const std::vector<std::string> before = Dir.Entries();
        const TFaults faults(c.Setting, std::to_string(c.Value));
        std::vector<std::string> args{"splice", Project, "--force"};
        if (!verify)
            args.push_back("--no-verify");
        const TCliResult r = Run(args);
        if (!c.Named) {
            ASSERT_EQ(r.ExitCode, 0) << r.Err;
            EXPECT_EQ(r.Err, "");
            EXPECT_EQ(ReadFile(Dir / "data.bin"), Pattern(Size));
        } else {
            EXPECT_EQ(r.ExitCode, 1);
            EXPECT_TRUE(r.Err.starts_with("Склеивание файла прервано\n" + Abs(c.Named) + ": "))
                << r.Err;
            EXPECT_EQ(ReadFile(Dir / "data.bin"), "old target");
        }
        EXPECT_EQ(Dir.Entries(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CliCopyRangeTest,
    ::testing::Values(
        TCopyRangeFault{"OldKernel", "FSHIM_COPY_RANGE_ERRNO", ENOSYS, nullptr},
        TCopyRangeFault{"CrossDevice", "FSHIM_COPY_RANGE_ERRNO", EXDEV, nullptr},
        TCopyRangeFault{"NotSupported", "FSHIM_COPY_RANGE_ERRNO", EOPNOTSUPP, nullptr},
        TCopyRangeFault{"Invalid", "FSHIM_COPY_RANGE_ERRNO", EINVAL, nullptr},
        TCopyRangeFault{"CopiesNothing", "FSHIM_COPY_RANGE_NOTHING", 1, nullptr},
        TCopyRangeFault{"InputOutputError", "FSHIM_COPY_RANGE_ERRNO", EIO, Part1.c_str()},
        TCopyRangeFault{"NoSpace", "FSHIM_COPY_RANGE_ERRNO", ENOSPC, "data.bin"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The bytes of every file in Dir, by name.
std::map<std::string, std::string> Contents(const TTempDir& Dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : Dir.Entries())
        files[name] = ReadFile(Dir / name);
    return files;
}

struct TNamingFault {
    const char* Name;
    bool Unnamed; // unnamed files, else the named fallback
    bool Join;    // a join replacing its target, else a slice replacing a project
};

void PrintTo(const TNamingFault& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class CliNamingFaultTest : public CliFaultTest,
                           public ::testing::WithParamInterface<TNamingFault> {};

// Whichever rename or link fails while the run names its files, the run fails and every old
// file is back, byte for byte, with nothing beside it; once no call fails, the run is done
// and complete.
TEST_P(CliNamingFaultTest, LeavesTheOldFilesWholeWhereverNamingFails) {
    const TNamingFault& c = GetParam();
    std::optional<TFaults> noTmpfile;
    if (!c.Unnamed)
        noTmpfile.emplace("FSHIM_NO_TMPFILE", "1");
    SliceWithoutFaults();
    WriteFile(Dir / "data.bin", c.Join ? "old target" : Pattern(Size + 7).substr(7));
    const std::map<std::string, std::string> before = Contents(Dir);
    const std::vector<std::string> args =
        c.Join ? std::vector<std::string>{"splice", Project, "--force"}
               : std::vector<std::string>{"slice", "data.bin", "--force"};
    int failing = 1;
    for (;; ++failing) {
        TCliResult r;
        {
            const TFaults faults("FSHIM_RENAME_ENOSPC", std::to_string(failing));
            r = Run(args);
        }
        if (r.ExitCode == 0)
            break;
        ASSERT_EQ(r.ExitCode, 1) << failing << r.Err;
        EXPECT_NE(r.Err.find("Нет места на устройстве"), std::string::npos) << failing << r.Err;
        EXPECT_EQ(Contents(Dir), before) << "the call that failed: " << failing;
        ASSERT_LT(failing, 40) << "the run never got through";
    }
    EXPECT_GT(failing, 2) << "the second call failed too";
    if (c.Join) {
        EXPECT_EQ(ReadFile(Dir / "data.bin"), Pattern(Size));
    } else {
        fs::remove(Dir / "data.bin");
        ASSERT_EQ(Run({"splice", Project}).ExitCode, 0);
        EXPECT_EQ(ReadFile(Dir / "data.bin"), Pattern(Size + 7).substr(7));
    }
    EXPECT_EQ(Dir.Entries(), (std::vector<std::string>{"data.bin", Part1, Part2, Project, Checksums,
                                                       "original.bin"}));
}

INSTANTIATE_TEST_SUITE_P(Runs, CliNamingFaultTest,
                         ::testing::Values(TNamingFault{"SliceUnnamed", true, false},
                                           TNamingFault{"SliceNamedFallback", false, false},
                                           TNamingFault{"JoinUnnamed", true, true},
                                           TNamingFault{"JoinNamedFallback", false, true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

class CliNoModesTest : public CliFaultTest, public ::testing::WithParamInterface<int> {};

// Where the file system keeps no permission bits, slicing and joining work as anywhere else.
TEST_P(CliNoModesTest, SliceAndJoinSucceed) {
    const TFaults faults("FSHIM_FCHMOD_ERRNO", std::to_string(GetParam()));
    WriteFile(Dir / "data.bin", Pattern(Size));
    const TCliResult sliced = Run({"slice", "data.bin"});
    ASSERT_EQ(sliced.ExitCode, 0) << sliced.Err;
    fs::rename(Dir / "data.bin", Dir / "original.bin");
    const TCliResult joined = Run({"splice", Project});
    ASSERT_EQ(joined.ExitCode, 0) << joined.Err;
    EXPECT_EQ(ReadFile(Dir / "data.bin"), Pattern(Size));
    WriteFile(Dir / "data.bin", "old target");
    ASSERT_EQ(Run({"splice", Project, "--force"}).ExitCode, 0);
    EXPECT_EQ(ReadFile(Dir / "data.bin"), Pattern(Size));
}

INSTANTIATE_TEST_SUITE_P(Errors, CliNoModesTest, ::testing::Values(ENOSYS, EPERM, EOPNOTSUPP),
                         [](const auto& Info) {
                             return std::string(Info.param == ENOSYS  ? "NotImplemented"
                                                : Info.param == EPERM ? "NotPermitted"
                                                                      : "NotSupported");
                         });

class CliPartCreationTest : public CliFaultTest, public ::testing::WithParamInterface<bool> {};

// A part that cannot be created after others were (here: no descriptor is left for it) fails
// the run, naming that part, and leaves no file of the run under any name, also where hidden
// named files stand in for unnamed ones; an old project of the name stays whole.
TEST_P(CliPartCreationTest, APartThatCannotBeCreatedLeavesTheOldProject) {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' runtime opens a pipe of its own to check an object's type: with every
    // descriptor spent it reports the error object being made as invalid and ends the run.
    GTEST_SKIP() << "the sanitizer runtime needs free descriptors of its own";
#endif
    constexpr int Parts = 200;
    WriteFile(Dir / "data.bin", Pattern(Parts * 1000));
    ASSERT_EQ(Run({"slice", "data.bin"}).ExitCode, 0);
    const std::vector<std::string> before = Dir.Entries();
    std::optional<TFaults> faults;
    if (GetParam())
        faults.emplace("FSHIM_NO_TMPFILE", "1");
    const TProgramResult r = RunProgram(
        {"prlimit", "--nofile=48", FILESLICER_CLI, "slice", "data.bin", "-s", "1000", "-f"},
        Dir.Path());
    EXPECT_EQ(r.ExitCode, 1) << r.Output;
    EXPECT_NE(r.Output.find(" of 200 ).spt: Слишком много открытых файлов"), std::string::npos)
        << r.Output;
    EXPECT_EQ(Dir.Entries(), before);
    EXPECT_EQ(ReadFile(Dir / Part1), Pattern(Parts * 1000).substr(0, Parts * 1000 / 2));
}

INSTANTIATE_TEST_SUITE_P(Files, CliPartCreationTest, ::testing::Bool(), [](const auto& Info) {
    return std::string(Info.param ? "NamedFallback" : "Unnamed");
});

} // namespace
