// Copies queued from several threads into one file: each lands at its place, in the kernel or
// through memory; one cancelled before it began is never made; a failure is its copy's own.

#include "CopyQueue.h"
#include "BackgroundSync.h"
#include "BlockFile.h"
#include "Errors.h"
#include "InProcessFaults.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A target that sends its bytes to the disk in the background, as a join's does.
struct TTarget {
    explicit TTarget(const std::string& Path)
        : File(TBlockFile::Create(Path)) {
        File.SyncInBackground(Sync);
    }
    TBackgroundSync Sync;
    TBlockFile File;
};

class CopyQueueTest : public ::testing::TestWithParam<bool> {};

// Four threads queue the copies of their sources' ranges, out of order and two at a time, as
// lanes do; the last range of one source asks for more than it holds.
TEST_P(CopyQueueTest, EveryCopyLandsAtItsPlace) {
    std::optional<TNoKernelCopy> throughMemory;
    if (!GetParam())
        throughMemory.emplace();
    SetDiskBufferSize(4096); // copies through memory take several blocks
    TTempDir dir;
    constexpr int Sources = 4;
    constexpr std::int64_t Size = 3 * 10000 + 7;
    std::string expected;
    for (int n = 0; n < Sources; ++n) {
        const std::string bytes = Pattern(Size + n).substr(static_cast<std::size_t>(n));
        WriteFile(dir / std::to_string(n), bytes);
        expected += bytes;
    }
    std::vector<std::int64_t> copied(Sources);
    {
        TTarget target(dir / "out");
        TCopyQueue queue;
        std::vector<std::thread> lanes;
        for (int n = 0; n < Sources; ++n)
            lanes.emplace_back([&, n] {
                TBlockFile source = TBlockFile::OpenRead(dir / std::to_string(n));
                const std::int64_t at = n * Size;
                const TCopyQueue::TTicket last =
                    queue.Copy(source, 20000, 20000, target.File, at + 20000);
                const TCopyQueue::TTicket first = queue.Copy(source, 0, 10000, target.File, at);
                const TCopyQueue::TTicket middle =
                    queue.Copy(source, 10000, 10000, target.File, at + 10000);
                copied[static_cast<std::size_t>(n)] =
                    queue.Wait(first) + queue.Wait(middle) + queue.Wait(last);
            });
        for (std::thread& lane : lanes)
            lane.join();
        target.File.Sync();
        target.File.Close();
    }
    SetDiskBufferSize(0);
    EXPECT_EQ(copied, std::vector<std::int64_t>(Sources, Size));
    EXPECT_EQ(ReadFile(dir / "out"), expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, CopyQueueTest, ::testing::Values(true, false),
                         [](const auto& Info) {
                             return Info.param ? "InKernel" : "ThroughMemory";
                         });

// A lane that stops drops what it had queued: a copy not begun is never made, and cancelling
// the one in hand waits for it to end, so that no copy outlives the file it reads.
TEST(CopyQueue, ACancelledCopyIsNeverMadeAndOneBegunIsWaitedFor) {
    TTempDir dir;
    WriteFile(dir / "in", Pattern(20000));
    TTarget target(dir / "out");
    TBlockFile source = TBlockFile::OpenRead(dir / "in");
    {
        TCopyQueue queue;
        TCopyQueue::TTicket begun;
        {
            const THeldKernelCopies held;
            begun = queue.Copy(source, 0, 10000, target.File, 0);
            held.WaitForHeldCall();
            const TCopyQueue::TTicket queued = queue.Copy(source, 10000, 10000, target.File, 10000);
            queue.Cancel(queued); // returns at once: the copier is still held
        }
        queue.Cancel(begun);
        target.File.Sync();
    }
    EXPECT_EQ(ReadFile(dir / "out"), Pattern(20000).substr(0, 10000));
}

// A copy that fails (the target may not grow past its limit) raises from its own Wait, naming
// the target; a copy queued after it still lands.
TEST(CopyQueue, AFailureIsRaisedByItsOwnCopy) {
    TTempDir dir;
    WriteFile(dir / "in", Pattern(20000));
    const std::string report = RunWithFileSizeLimit(50000, [&] {
        TTarget target(dir / "out");
        TBlockFile source = TBlockFile::OpenRead(dir / "in");
        TCopyQueue queue;
        const TCopyQueue::TTicket beyond = queue.Copy(source, 0, 10000, target.File, 45000);
        const TCopyQueue::TTicket within = queue.Copy(source, 0, 10000, target.File, 0);
        EXPECT_EQ(queue.Wait(within), 10000);
        queue.Wait(beyond);
    });
    EXPECT_EQ(report.find(dir / "out"), 0u) << report;
}

} // namespace
