// The background syncer: outputs forced to the disk off the writing thread, and a failure of
// the disk raised by Wait, naming the output.

#include "BackgroundSync.h"
#include "Errors.h"
#include "InProcessFaults.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

TEST(BackgroundSync, WaitRaisesAFailedForcingNamingTheOutput) {
    TTempDir dir;
    const std::string good = dir / "good";
    const int file = ::open(good.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0); // a pipe cannot be forced to a disk
    {
        TBackgroundSync sync;
        const int goodOutput = sync.Add(file, good);
        const int badOutput = sync.Add(pipe[1], "the pipe");
        ASSERT_EQ(::write(file, "data", 4), 4);
        sync.Written(goodOutput, 0, 4);
        sync.Completed(goodOutput);
        EXPECT_TRUE(sync.Wait());
        sync.Written(badOutput, 0, TBackgroundSync::SyncStep); // a forcing is due at once
        try {
            sync.Wait();
            ADD_FAILURE() << "no error raised";
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.Path(), "the pipe");
        }
        EXPECT_TRUE(sync.Failed());
    }
    ::close(file);
    ::close(pipe[0]);
    ::close(pipe[1]);
}

// A stop requested before the wait ends it at once, with false.
TEST(BackgroundSync, AStopEndsTheWait) {
    TTempDir dir;
    const std::string path = dir / "file";
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    {
        TBackgroundSync sync;
        sync.Completed(sync.Add(file, path));
        std::stop_source stop;
        stop.request_stop();
        EXPECT_FALSE(sync.Wait(stop.get_token()));
    }
    ::close(file);
}

constexpr std::int64_t MiB = 1 << 20;

struct TWrite {
    std::int64_t Offset;
    std::int64_t Count;
};

struct TStartsCase {
    const char* Name;
    std::vector<TWrite> Writes; // in the order they are made and reported
    bool Completed;             // the output is then reported complete
    std::vector<TWrite> Starts; // the disk writes asked for, in the order of their offsets
};

void PrintTo(const TStartsCase& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class BackgroundSyncStarts : public ::testing::TestWithParam<TStartsCase> {};

// The disk writes the syncer starts are of the bytes written, wherever in the output they were
// written, and of each byte once: an output filled at several places at once has each place
// started as it grows, not the run of offsets as long as the bytes written so far.
TEST_P(BackgroundSyncStarts, StartTheBytesWritten) {
    TTempDir dir;
    const std::string path = dir / "file";
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    const std::string block(static_cast<std::size_t>(4 * MiB), 'x');
    std::vector<TRecordedWritebackStarts::TStart> starts;
    {
        const TRecordedWritebackStarts recorded;
        TBackgroundSync sync;
        const int output = sync.Add(file, path);
        for (const TWrite& write : GetParam().Writes) {
            ASSERT_LE(write.Count, 4 * MiB);
            ASSERT_EQ(
                ::pwrite(file, block.data(), static_cast<std::size_t>(write.Count), write.Offset),
                write.Count);
            sync.Written(output, write.Offset, write.Count);
        }
        if (GetParam().Completed)
            sync.Completed(output);
        EXPECT_TRUE(sync.Wait());
        starts = recorded.Starts();
    }
    ::close(file);
    std::sort(starts.begin(), starts.end());
    std::vector<TRecordedWritebackStarts::TStart> expected;
    for (const TWrite& start : GetParam().Starts)
        expected.push_back({file, start.Offset, start.Count});
    EXPECT_EQ(starts, expected);
}

// Seventeen writers of 1 MiB each, at places 8 MiB apart: one place more than the syncer keeps
// apart, so the first is started as the last begins.
std::vector<TWrite> ManyPlaces(std::int64_t Count) {
    std::vector<TWrite> writes;
    for (std::int64_t n = 0; n < Count; ++n)
        writes.push_back({n * 8 * MiB, MiB});
    return writes;
}

INSTANTIATE_TEST_SUITE_P(
    Writes, BackgroundSyncStarts,
    ::testing::Values(TStartsCase{"OneWriterFromTheStart",
                                  {{0, 4 * MiB},
                                   {4 * MiB, 4 * MiB},
                                   {8 * MiB, 4 * MiB},
                                   {12 * MiB, 4 * MiB},
                                   {16 * MiB, 4 * MiB}},
                                  true,
                                  {{0, 8 * MiB}, {8 * MiB, 8 * MiB}, {16 * MiB, 4 * MiB}}},
                      TStartsCase{"TwoWritersTakingTurnsAtPlacesOfTheirOwn",
                                  {{0, 4 * MiB},
                                   {64 * MiB, 4 * MiB},
                                   {4 * MiB, 4 * MiB},
                                   {68 * MiB, 4 * MiB},
                                   {8 * MiB, 4 * MiB}},
                                  false, // the forcing at the wait writes what is not started
                                  {{0, 8 * MiB}, {64 * MiB, 8 * MiB}}},
                      TStartsCase{"TwoWritersThenComplete",
                                  {{32 * MiB, 4 * MiB}, {0, 4 * MiB}, {36 * MiB, 2 * MiB}},
                                  true,
                                  {{0, 4 * MiB}, {32 * MiB, 6 * MiB}}},
                      TStartsCase{"MorePlacesThanTheSyncerKeepsApart", ManyPlaces(17), true,
                                  ManyPlaces(17)}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
