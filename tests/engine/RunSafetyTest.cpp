// Runs that are killed, run twice at once, or see their source change: nothing half-written
// ever stands under a project's names, and every such run is caught.
#include "ChildProcess.h"
#include "Errors.h"
#include "FileSlicer.h"
#include "FileSplicer.h"
#include "InProcessFaults.h"
#include "RunLock.h"
#include "StagedFile.h"
#include "TestFiles.h"

#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

const std::int64_t SourceSize = 6 * 8192 + 100; // sliced into 2 parts

bool IsTemporary(const std::string& Name) {
    return Name.starts_with(".fileslicer-");
}

std::vector<std::string> Visible(const TTempDir& Dir) {
    std::vector<std::string> names = Dir.Entries();
    std::erase_if(names, IsTemporary);
    return names;
}

// A project of source.bin in Dir, and the source moved away.
void MakeProject(const TTempDir& Dir) {
    WriteFile(Dir / "source.bin", Pattern(SourceSize));
    TFileSlicer slicer;
    slicer.SetFileName(Dir / "source.bin");
    if (slicer.SliceFile() != TRunResult::Done)
        throw std::runtime_error("slicing failed");
    fs::rename(Dir / "source.bin", Dir / "original.bin");
}

// OnProgress gets the run's progress in percent at each report.
void Slice(const TTempDir& Dir, const std::function<void(int)>& OnProgress = {}) {
    TFileSlicer slicer;
    slicer.SetFileName(Dir / "source.bin");
    if (OnProgress)
        slicer.SetOnProgress([&](TFileSlicer& s) { OnProgress(s.Progress()); });
    if (slicer.SliceFile() != TRunResult::Done)
        throw std::runtime_error("slicing not done");
}

void Splice(const TTempDir& Dir, const std::function<void(int)>& OnProgress = {}) {
    TFileSplicer splicer;
    splicer.SetProjectFileName(Dir / "sourceBin.spr");
    if (OnProgress)
        splicer.SetOnProgress([&](TFileSplicer& s) { OnProgress(s.Progress()); });
    if (splicer.SpliceFile() != TRunResult::Done)
        throw std::runtime_error("joining not done");
}

struct TKillCase {
    const char* Name;
    bool Join;
    bool Unnamed;    // the file system's unnamed files, else the named fallback
    long HiddenLeft; // lock files and the fallback's temporary files the killed run leaves
};

class KilledRunTest : public testing::TestWithParam<TKillCase> {};

// The run is killed once its progress reaches 100 %, in the last part, before anything is
// named: no project file, part, checksum file or target appears, an old target keeps its
// bytes, and the next run removes whatever hidden file the killed one left.
TEST_P(KilledRunTest, LeavesNothingUnderTheProjectsNames) {
    const TKillCase& c = GetParam();
    std::optional<TNoUnnamedFiles> named;
    if (!c.Unnamed)
        named.emplace();
    TTempDir dir;
    std::vector<std::string> before;
    if (c.Join) {
        MakeProject(dir);
        WriteFile(dir / "source.bin", "old target");
    } else {
        WriteFile(dir / "source.bin", Pattern(SourceSize));
    }
    before = dir.Entries();

    TChildProcess child([&](TChildSide& Side) {
        bool paused = false;
        const auto pauseAtTheEnd = [&](int Progress) {
            if (Progress == 100 && !std::exchange(paused, true))
                Side.Pause();
        };
        c.Join ? Splice(dir, pauseAtTheEnd) : Slice(dir, pauseAtTheEnd);
    });
    ASSERT_TRUE(child.WaitForPause());
    EXPECT_EQ(Visible(dir), before) << "nothing is named while the run goes on";
    child.Kill();

    EXPECT_EQ(Visible(dir), before);
    if (c.Join) {
        EXPECT_EQ(ReadFile(dir / "source.bin"), "old target");
    }
    const std::vector<std::string> entries = dir.Entries();
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), IsTemporary), c.HiddenLeft);

    c.Join ? Splice(dir) : Slice(dir);
    for (const std::string& name : dir.Entries())
        EXPECT_FALSE(IsTemporary(name)) << name;
    if (c.Join)
        EXPECT_EQ(ReadFile(dir / "source.bin"), Pattern(SourceSize));
    else
        EXPECT_EQ(Visible(dir).size(), 5u) << "source, project, checksum file, two parts";
}

INSTANTIATE_TEST_SUITE_P(Runs, KilledRunTest,
                         testing::Values(TKillCase{"SliceUnnamed", false, true, 1},
                                         TKillCase{"SliceNamedFallback", false, false, 3},
                                         TKillCase{"JoinUnnamed", true, true, 2},
                                         TKillCase{"JoinNamedFallback", true, false, 3}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TLockCase {
    const char* Name;
    std::string Held; // the file whose run lock a second process holds
    TLockKind Kind;
    bool Join;          // the run tried meanwhile
    const char* Prefix; // how the busy message names the held file
};

class BusyRunTest : public testing::TestWithParam<TLockCase> {};

// A second process holds the lock; the run fails at once with a clear message and touches
// nothing. Once that process is killed, the run goes through.
TEST_P(BusyRunTest, FailsAtOnceWhileAnotherRunHoldsTheLock) {
    const TLockCase& c = GetParam();
    TTempDir dir;
    MakeProject(dir);
    WriteFile(dir / "source.bin", Pattern(SourceSize));
    const std::string held = dir / c.Held;
    TChildProcess holder([&](TChildSide& Side) {
        const TRunLock lock(held, c.Kind, "busy");
        Side.Pause();
    });
    ASSERT_TRUE(holder.WaitForPause());
    const std::string projectBefore = ReadFile(dir / "sourceBin.spr");
    WriteFile(dir / "source.bin", "old target");
    try {
        c.Join ? Splice(dir) : Slice(dir);
        FAIL() << "no error raised";
    } catch (const EEngineError& error) {
        EXPECT_EQ(std::string(error.what()), c.Prefix + held +
                                                 " используется другим запуском программы "
                                                 "(файл блокировки " +
                                                 RunLockFileName(held) + ")");
    }
    EXPECT_EQ(ReadFile(dir / "sourceBin.spr"), projectBefore);
    EXPECT_EQ(ReadFile(dir / "source.bin"), "old target");

    holder.Kill();
    WriteFile(dir / "source.bin", Pattern(SourceSize));
    c.Join ? Splice(dir) : Slice(dir);
    for (const std::string& name : dir.Entries())
        EXPECT_FALSE(IsTemporary(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Locks, BusyRunTest,
                         testing::Values(TLockCase{"SliceWhileTheProjectIsSliced", "sourceBin.spr",
                                                   TLockKind::Exclusive, false, "Проект "},
                                         TLockCase{"SliceWhileTheProjectIsJoined", "sourceBin.spr",
                                                   TLockKind::Shared, false, "Проект "},
                                         TLockCase{"JoinWhileTheProjectIsSliced", "sourceBin.spr",
                                                   TLockKind::Exclusive, true, "Проект "},
                                         TLockCase{"JoinWhileTheTargetIsWritten", "source.bin",
                                                   TLockKind::Exclusive, true, "Файл "}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

namespace {

struct TChangeCase {
    const char* Name;
    std::int64_t Size;
    int Parts;
    std::function<void(const std::string&)> Change; // done to the source after choosing it
};

void Append(const std::string& Path, const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary | std::ios::app) << Bytes;
}

// Overwrites a byte of Path in place and gives it its access and modification times back,
// as `touch -d` would: only the status change time tells that it was written.
void EditKeepingItsTimes(const std::string& Path) {
    struct stat before {};
    ASSERT_EQ(::stat(Path.c_str(), &before), 0);
    // The status change time moves with the clock's coarse tick: wait for the next one.
    timespec now{};
    do
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    while (now.tv_sec < before.st_ctim.tv_sec ||
           (now.tv_sec == before.st_ctim.tv_sec && now.tv_nsec <= before.st_ctim.tv_nsec));
    std::fstream file(Path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(0);
    file.put('!');
    file.close();
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(Path.c_str(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

class ChangedSourceTest : public testing::TestWithParam<TChangeCase> {};

// Whatever the change, the slice fails and leaves nothing; the size check alone misses a
// source that grows by a whole number of parts' worth of rounding, or keeps its size.
TEST_P(ChangedSourceTest, FailsAndLeavesNothing) {
    const TChangeCase& c = GetParam();
    TTempDir dir;
    WriteFile(dir / "source.bin", Pattern(c.Size));
    TFileSlicer slicer;
    slicer.SetFileName(dir / "source.bin");
    slicer.SetPartsCount(c.Parts);
    c.Change(dir / "source.bin");
    EXPECT_THROW(slicer.SliceFile(), EEngineError);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"source.bin"});
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedSourceTest,
    testing::Values(TChangeCase{"GrowsByOneByte", 10, 3,
                                [](const std::string& p) {
                                    Append(p, "x");
                                }},
                    TChangeCase{"GrowsByOneByteSizeDividesByParts", 9, 3,
                                [](const std::string& p) {
                                    Append(p, "x");
                                }},
                    TChangeCase{"RewrittenWithTheSameSize", 9, 3,
                                [](const std::string& p) {
                                    WriteFile(p, std::string(9, 'z'));
                                    const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
                                    ::utimensat(AT_FDCWD, p.c_str(), times, 0);
                                }},
                    TChangeCase{"EditedInPlaceWithItsTimesRestored", 9, 3, EditKeepingItsTimes},
                    TChangeCase{"ReplacedByAnotherFile", 9, 3,
                                [](const std::string& p) {
                                    WriteFile(p + ".new", Pattern(9));
                                    fs::rename(p + ".new", p);
                                }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ChangedSource, GrowingWhileBeingSlicedIsCaught) {
    TTempDir dir;
    WriteFile(dir / "source.bin", Pattern(4 * 8192));
    TFileSlicer slicer;
    slicer.SetFileName(dir / "source.bin");
    slicer.SetOnProgress([&](TFileSlicer&) { Append(dir / "source.bin", "x"); });
    EXPECT_THROW(slicer.SliceFile(), EEngineError);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"source.bin"});
}

TEST(ChangedSource, EditedInPlaceWhileBeingSlicedWithItsTimesRestoredIsCaught) {
    TTempDir dir;
    WriteFile(dir / "source.bin", Pattern(4 * 8192));
    TFileSlicer slicer;
    slicer.SetFileName(dir / "source.bin");
    bool edited = false;
    slicer.SetOnProgress([&](TFileSlicer&) {
        if (!std::exchange(edited, true))
            EditKeepingItsTimes(dir / "source.bin");
    });
    EXPECT_THROW(slicer.SliceFile(), EEngineError);
    EXPECT_TRUE(edited);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"source.bin"});
}

// Only hidden temporary files that no living run holds go; nothing else is touched.
TEST(StaleFiles, OnlyUnheldTemporaryFilesAreRemoved) {
    TTempDir dir;
    WriteFile(dir / ".fileslicer-staleX.tmp", "left by a killed run");
    WriteFile(dir / ".fileslicer-heldXX.tmp", "in use");
    WriteFile(dir / "victim", "precious");
    WriteFile(dir / "fileslicer-stale", "not hidden: not ours");
    fs::create_symlink(dir / "victim", dir / ".fileslicer-linkXX.tmp");
    ASSERT_EQ(::mkfifo((dir / ".fileslicer-fifoXX.tmp").c_str(), 0644), 0);
    TChildProcess holder([&](TChildSide& Side) {
        const int fd = ::open((dir / ".fileslicer-heldXX.tmp").c_str(), O_RDONLY);
        ::flock(fd, LOCK_EX);
        Side.Pause();
    });
    ASSERT_TRUE(holder.WaitForPause());
    RemoveStaleTemporaryFiles(dir.Path());
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{".fileslicer-fifoXX.tmp", ".fileslicer-heldXX.tmp",
                                        ".fileslicer-linkXX.tmp", "fileslicer-stale", "victim"}));
    EXPECT_EQ(ReadFile(dir / "victim"), "precious");
}

} // namespace

namespace {

// Parts on a medium the user cannot write to (a directory of root's, as nobody) are joined
// into a directory of the user's: no lock file can be made beside the project, and none is
// needed, since no run can write there either. Slicing into that directory fails naming the
// project.
TEST(ReadOnlyProjectDirectory, JoinsAsAnotherUserAndRefusesToSliceThere) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can run a child as nobody";
    TTempDir dir;
    MakeProject(dir);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    fs::create_directory(dir / "out");
    ASSERT_EQ(::chown((dir / "out").c_str(), 65534, 65534), 0);
    const std::vector<std::string> before = dir.Entries();

    TChildProcess nobody([&](TChildSide&) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            throw std::runtime_error("cannot become nobody");
        TFileSplicer splicer;
        splicer.SetProjectFileName(dir / "sourceBin.spr");
        splicer.SetOutputDir(dir / "out");
        if (splicer.SpliceFile() != TRunResult::Done)
            throw std::runtime_error("not done");
        TFileSlicer slicer;
        slicer.SetFileName(dir / "out/source.bin");
        slicer.SetProjectFileName(dir / "again.spr");
        try {
            slicer.SliceFile();
        } catch (const EInOutError& error) {
            if (error.Path() == dir / "again.spr" && error.ErrorCode() == EACCES)
                return;
        }
        throw std::runtime_error("slicing was not refused");
    });
    EXPECT_EQ(nobody.Wait(), 0);
    EXPECT_EQ(ReadFile(dir / "out/source.bin"), Pattern(SourceSize));
    EXPECT_EQ(dir.Entries(), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), {}), 1) << "no file left beside";
}

} // namespace
