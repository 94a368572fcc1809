// The background syncer: outputs forced to the disk off the writing thread, and a failure of
// the disk raised by Wait, naming the output.

#include "BackgroundSync.h"
#include "Errors.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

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
        sync.Written(goodOutput, 4);
        sync.Completed(goodOutput);
        EXPECT_TRUE(sync.Wait());
        sync.Written(badOutput, TBackgroundSync::SyncStep); // a forcing is due at once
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

} // namespace
