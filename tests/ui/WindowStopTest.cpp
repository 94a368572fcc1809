// SIGTERM and SIGHUP stop the window program the way "Отмена" stops a run: the join being
// written is withdrawn, its lock files go, the program ends with 128 + the signal; a signal
// ignored at start (nohup) stays ignored and the run is done. The real program's start-up is
// played by a child (WindowStopChild) that holds the run until the test has sent its signal.

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr std::uintmax_t PartSize = 32 << 20;

struct TWindowSignal {
    const char* Name;
    int Signal;
    bool IgnoredAtStart;
    int ExitCode;
};

void PrintTo(const TWindowSignal& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class WindowStopTest : public ::testing::TestWithParam<TWindowSignal> {
protected:
    // Spawns the child on Project with its two pipe ends as descriptors 3 (from the test)
    // and 4 (to the test); the row's signal ignored at start when asked.
    pid_t Spawn(const std::string& Project, int FromTest, int ToTest) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, FromTest, 3);
        posix_spawn_file_actions_adddup2(&actions, ToTest, 4);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal : {SIGTERM, SIGHUP})
            if (!GetParam().IgnoredAtStart || signal != GetParam().Signal)
                sigaddset(&defaults, signal);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        std::vector<std::string> args{WINDOW_STOP_CHILD, Project, "4", "3"};
        if (GetParam().ExitCode != 0)
            args.push_back("stop-expected");
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        void (*previous)(int) = SIG_DFL;
        if (GetParam().IgnoredAtStart)
            previous = std::signal(GetParam().Signal, SIG_IGN);
        pid_t pid = -1;
        const int spawned =
            ::posix_spawn(&pid, WINDOW_STOP_CHILD, &actions, &attributes, argv.data(), environ);
        if (GetParam().IgnoredAtStart)
            std::signal(GetParam().Signal, previous);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        return spawned == 0 ? pid : -1;
    }
};

TEST_P(WindowStopTest, ASignalDuringARunCancelsItAndEndsTheProgram) {
    TTempDir dir;
    std::string project = "big.bin\r\n" + std::to_string(2 * PartSize) + "\r\n";
    for (const char* part : {"big1.spt", "big2.spt"}) {
        WriteFile(dir / part, "");
        std::filesystem::resize_file(dir / part, PartSize);
        project += std::string(part) + "\r\n";
    }
    WriteFile(dir / "big.spr", project);
    const std::vector<std::string> before = dir.Entries();

    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(fromChild, O_CLOEXEC), 0);
    const pid_t child = Spawn(dir / "big.spr", toChild[0], fromChild[1]);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    ASSERT_GT(child, 0);

    pollfd held{fromChild[0], POLLIN, 0};
    char byte = 0;
    const bool holding = ::poll(&held, 1, 60000) == 1 && ::read(fromChild[0], &byte, 1) == 1;
    EXPECT_TRUE(holding) << "the run never started";
    if (holding) {
        ::kill(child, GetParam().Signal);
        EXPECT_EQ(::write(toChild[1], "g", 1), 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(toChild[1]);
    ::close(fromChild[0]);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), GetParam().ExitCode);

    std::vector<std::string> after = before;
    if (GetParam().ExitCode == 0)
        after.insert(after.begin(), "big.bin");
    EXPECT_EQ(dir.Entries(), after) << "a lock file or the joined file was left";
    if (GetParam().ExitCode == 0) {
        EXPECT_EQ(std::filesystem::file_size(dir / "big.bin"), 2 * PartSize);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, WindowStopTest,
                         ::testing::Values(TWindowSignal{"Term", SIGTERM, false, 128 + SIGTERM},
                                           TWindowSignal{"HangUp", SIGHUP, false, 128 + SIGHUP},
                                           TWindowSignal{"HangUpIgnoredAtStart", SIGHUP, true, 0}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
