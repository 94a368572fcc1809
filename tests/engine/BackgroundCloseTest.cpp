// Large files are freed away from the caller: a run or a deletion returns once the names are
// gone, while the worker still holds the space; nothing stays open once it has caught up.

#include "BackgroundClose.h"
#include "BlockFile.h"
#include "DeleteProject.h"
#include "Errors.h"
#include "FileSlicer.h"
#include "InProcessFaults.h"
#include "OpenFiles.h"
#include "ProjectFiles.h"
#include "RunLock.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void Slice(const TTempDir& Dir, const std::string& Source, int Parts) {
    TFileSlicer slicer;
    slicer.SetFileName(Dir / Source);
    slicer.SetPartsCount(Parts);
    slicer.SetProjectFileName(Dir / "p.spr");
    ASSERT_EQ(slicer.SliceFile(), TRunResult::Done);
}

struct TFreeing {
    const char* Name;
    bool UnnamedFiles; // false: the named temporary files of file systems without O_TMPFILE
    // Runs with the worker held; returns how many files it left for the worker to free.
    std::function<int(const TTempDir&)> Run;
    std::vector<std::string> Left;
};

void PrintTo(const TFreeing& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class BackgroundCloseTest : public testing::TestWithParam<TFreeing> {};

TEST_P(BackgroundCloseTest, NamesGoAtOnceAndSpaceIsFreedBehind) {
    const TFreeing& row = GetParam();
    std::optional<TNoUnnamedFiles> named;
    if (!row.UnnamedFiles)
        named.emplace();
    TTempDir dir;
    WriteFile(dir / "old.bin", Pattern(3000));
    WriteFile(dir / "new.bin", Pattern(1000));
    Slice(dir, "old.bin", 2);
    int held = 0;
    {
        const THeldBackgroundCloses closerHeld;
        held = row.Run(dir);
        EXPECT_EQ(dir.Entries(), row.Left);
        EXPECT_EQ(OpenRemovedFiles(dir.Path()), held);
    }
    WaitForBackgroundCloses();
    EXPECT_EQ(OpenRemovedFiles(dir.Path()), 0);
    EXPECT_EQ(dir.Entries(), row.Left);
}

int ReplaceByThreeParts(const TTempDir& Dir) {
    Slice(Dir, "new.bin", 3);
    return 4; // the two old parts under other names, the old checksum and project files
}

int StopAfterTheFirstBlock(const TTempDir& Dir) {
    SetDiskBufferSize(256);
    TFileSlicer slicer;
    slicer.SetFileName(Dir / "new.bin");
    slicer.SetPartsCount(1); // one part: one unnamed file, whichever lane took it
    slicer.SetProjectFileName(Dir / "p.spr");
    std::stop_source stop;
    slicer.SetOnProgress([&stop](TFileSlicer&) { stop.request_stop(); });
    const TRunResult result = slicer.SliceFile(stop.get_token());
    SetDiskBufferSize(0);
    EXPECT_EQ(result, TRunResult::Cancelled);
    return 1; // the unfinished part
}

int DeleteTheProject(const TTempDir& Dir) {
    EXPECT_EQ(DeleteProject(Dir / "p.spr"), TDeleteResult::Deleted);
    return 3; // the two parts and the checksum file
}

const std::vector<std::string> OldProject{
    "new.bin", "old.bin", "p(part 1 of 2 ).spt", "p(part 2 of 2 ).spt", "p.spr", "p.spr.sha256"};

INSTANTIATE_TEST_SUITE_P(
    Paths, BackgroundCloseTest,
    testing::Values(TFreeing{"ReplacedProject",
                             true,
                             ReplaceByThreeParts,
                             {"new.bin", "old.bin", "p(part 1 of 3 ).spt", "p(part 2 of 3 ).spt",
                              "p(part 3 of 3 ).spt", "p.spr", "p.spr.sha256"}},
                    TFreeing{"StoppedRun", true, StopAfterTheFirstBlock, OldProject},
                    TFreeing{"StoppedRunWithNamedTemporaryFiles", false, StopAfterTheFirstBlock,
                             OldProject},
                    TFreeing{"DeletedProject", true, DeleteTheProject, {"new.bin", "old.bin"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(DeleteProjectLock, AProjectInUseIsRefusedAndKept) {
    TTempDir dir;
    WriteFile(dir / "old.bin", Pattern(100));
    Slice(dir, "old.bin", 2);
    const TRunLock running(dir / "p.spr", TLockKind::Exclusive, "busy");
    const std::vector<std::string> before = dir.Entries();
    try {
        DeleteProject(dir / "p.spr");
        ADD_FAILURE() << "deleted a project in use";
    } catch (const EEngineError& error) {
        EXPECT_EQ(std::string(error.what()), "Проект " + dir / "p.spr" +
                                                 " используется другим запуском программы "
                                                 "(файл блокировки " +
                                                 dir / ".fileslicer-p.spr.lock" + ")");
    }
    EXPECT_EQ(dir.Entries(), before);
}

} // namespace

namespace {

// A child forked while the worker lives gets a worker of its own.
TEST(BackgroundCloseFork, AForkedChildFreesItsOwnFiles) {
    TTempDir dir;
    WriteFile(dir / "a", "a");
    std::string reason;
    ASSERT_TRUE(RemoveFileInBackground(dir / "a", reason));
    WaitForBackgroundCloses();
    WriteFile(dir / "b", "b");
    const std::string outcome = RunWithFileSizeLimit(1 << 20, [&dir] {
        std::string childReason;
        if (!RemoveFileInBackground(dir / "b", childReason))
            throw std::runtime_error(childReason);
        WaitForBackgroundCloses();
        if (OpenRemovedFiles(dir.Path()) != 0)
            throw std::runtime_error("still open in the child");
    });
    EXPECT_EQ(outcome, "no error");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

} // namespace
