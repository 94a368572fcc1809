// fileslicer-cli on a terminal (a pseudo-terminal): the replace question takes an answer,
// and a progress bar is drawn on standard error.

#include "CliTestSupport.h"
#include "TestFiles.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The companion with standard input and standard error on a pseudo-terminal and standard
// output on a pipe; SIGINT, SIGTERM and SIGHUP at their default actions, except Ignored (when
// not 0), which the child starts with ignored, as under nohup.
class TTerminalRun {
public:
    // The test process keeps the master side and plays the user: what it writes there reaches the
    // child as typed input, what it reads back is what a screen would show. Standard output takes
    // the separate pipe.
    TTerminalRun(const std::vector<std::string>& Args, const fs::path& WorkDir, int Ignored = 0) {
        int slave = -1;
        if (::openpty(&FMaster, &slave, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The order matters: the slave is first copied onto descriptors 0 and 2, then the extra
        // descriptors are closed. openpty sets no close-on-exec flag, so without these closes the
        // child would keep both sides open.
        posix_spawn_file_actions_adddup2(&actions, slave, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, slave, STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, slave);
        posix_spawn_file_actions_addclose(&actions, FMaster);
        posix_spawn_file_actions_addchdir_np(&actions, WorkDir.c_str());
        std::vector<std::string> argv{FILESLICER_CLI};
        argv.insert(argv.end(), Args.begin(), Args.end());
        std::vector<char*> pointers;
        for (std::string& a : argv)
            pointers.push_back(a.data());
        pointers.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        // An ignored signal must stay out of this set, as POSIX_SPAWN_SETSIGDEF would put it back
        // to its default action in the child. With Ignored = SIGHUP the set holds SIGINT and
        // SIGTERM.
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            if (signal != Ignored)
                sigaddset(&defaults, signal);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        // An ignored signal stays ignored in a spawned child.
        void (*previous)(int) = Ignored ? std::signal(Ignored, SIG_IGN) : SIG_DFL;
        const int spawned =
            ::posix_spawn(&FPid, FILESLICER_CLI, &actions, &attributes, pointers.data(), environ);
        // This process ignores the signal only around the spawn. Its former action comes back even
        // when the spawn failed, because the failure is thrown further down.
        if (Ignored)
            std::signal(Ignored, previous);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(slave);
        ::close(out[1]);
        // The two closes above leave the child holding the slave and the pipe's write end, so its
        // exit is what ends the reads on FMaster and FOut.
        FOut = out[0];
        if (spawned != 0)
            throw std::runtime_error("posix_spawn failed");
    }

    // Ends a child still running when an ASSERT left the test early; after Wait FPid is -1 and
    // nothing is killed.
    ~TTerminalRun() {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
        ::close(FMaster);
        ::close(FOut);
    }

    // Reads the terminal until Text has appeared (true) or the terminal closed (false).
    bool ReadUntil(const std::string& Text) {
        while (FTerminal.find(Text) == std::string::npos) {
            pollfd fd{FMaster, POLLIN, 0};
            // The 30 seconds start again with each piece of output. A child that stays silent that
            // long gives false, the same as a closed terminal.
            if (::poll(&fd, 1, 30000) <= 0)
                return false;
            char buffer[4096];
            const ssize_t n = ::read(FMaster, buffer, sizeof buffer);
            if (n <= 0)
                return false; // EIO once the child closed its side
            FTerminal.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

    void Signal(int Number) const { ::kill(FPid, Number); }

    void Type(const std::string& Text) {
        EXPECT_EQ(::write(FMaster, Text.data(), Text.size()), static_cast<ssize_t>(Text.size()));
    }

    // Reads the terminal to its end, then reaps the child; returns its exit status.
    int Wait() {
        ReadUntil(std::string(1, '\0')); // never written: reads until the terminal closes
        int status = 0;
        ::waitpid(FPid, &status, 0);
        // The system may reuse the number once the child is reaped; -1 keeps the destructor from
        // killing a stranger.
        FPid = -1;
        char buffer[4096];
        ssize_t n = 0;
        // What the child wrote stays in the pipe after its exit. Nothing empties the pipe earlier,
        // so this class suits commands whose standard output fits in the pipe's buffer.
        while ((n = ::read(FOut, buffer, sizeof buffer)) > 0)
            FStdout.append(buffer, static_cast<std::size_t>(n));
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    const std::string& Terminal() const { return FTerminal; }
    const std::string& Stdout() const { return FStdout; }

private:
    pid_t FPid = -1;
    int FMaster = -1;
    int FOut = -1;
    std::string FTerminal;
    std::string FStdout;
};

struct TAnswer {
    const char* Name;
    const char* Typed;
    bool Replaces;
};

void PrintTo(const TAnswer& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class CliTerminalAnswerTest : public ::testing::TestWithParam<TAnswer> {
protected:
    TTempDir Dir;
};

TEST_P(CliTerminalAnswerTest, ReplaceQuestionIsAskedOnTheTerminal) {
    WriteFile(Dir / "data.bin", Pattern(10));
    // slice names the project for data.bin dataBin.spr, so a file already there brings up the
    // question. Its text is unlike anything slice would write here, which shows whether it was
    // replaced.
    WriteFile(Dir / "dataBin.spr", "old.bin\r\n0\r\n");
    TTerminalRun run({"slice", "data.bin"}, Dir.Path());
    const std::string question =
        "Проект " + Dir / "dataBin.spr" + " уже существует. Заменить его? [y/N] ";
    ASSERT_TRUE(run.ReadUntil(question)) << run.Terminal();
    run.Type(GetParam().Typed);
    const int status = run.Wait();
    if (GetParam().Replaces) {
        EXPECT_EQ(status, 0) << run.Terminal();
        EXPECT_EQ(run.Stdout(), "Разделение файла успешно завершено\n");
        // Without -n there are two parts: the 10 bytes split into 5 and 5, part 1 holding the
        // first half.
        EXPECT_EQ(ReadFile(Dir / "dataBin(part 1 of 2 ).spt"), Pattern(10).substr(0, 5));
    } else {
        EXPECT_EQ(status, 1) << run.Terminal();
        EXPECT_EQ(run.Stdout(), "");
        EXPECT_EQ(ReadFile(Dir / "dataBin.spr"), "old.bin\r\n0\r\n");
        EXPECT_EQ(Dir.Entries(), (std::vector<std::string>{"data.bin", "dataBin.spr"}));
    }
}

// The \x04 is Ctrl-D: at the start of a line the terminal turns it into an end of input, which
// must count as a refusal like a bare Enter.
INSTANTIATE_TEST_SUITE_P(Answers, CliTerminalAnswerTest,
                         ::testing::Values(TAnswer{"Yes", "y\n", true},
                                           TAnswer{"RussianYes", "да\n", true},
                                           TAnswer{"No", "n\n", false},
                                           TAnswer{"EnterMeansNo", "\n", false},
                                           TAnswer{"EndOfInput", "\x04", false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(CliTerminalTest, CtrlCDuringTheQuestionStopsWithoutTouchingAnything) {
    TTempDir dir;
    WriteFile(dir / "data.bin", Pattern(10));
    WriteFile(dir / "dataBin.spr", "old.bin\r\n0\r\n");
    TTerminalRun run({"slice", "data.bin"}, dir.Path());
    ASSERT_TRUE(run.ReadUntil("[y/N] ")) << run.Terminal();
    // The question has appeared, so the signal meets a run that waits for an answer. It is sent by
    // kill: nothing here makes the pseudo-terminal the child's controlling terminal, so a typed
    // Ctrl-C would raise no signal.
    run.Signal(SIGINT);
    EXPECT_EQ(run.Wait(), 130) << run.Terminal();
    // The status alone does not tell a handled signal from a deadly one, as Wait also gives 128 +
    // 2 = 130 for a child killed by SIGINT. The message shows that the child ended by itself.
    EXPECT_NE(run.Terminal().find("Разделение файла прервано пользователем"), std::string::npos)
        << run.Terminal();
    EXPECT_EQ(ReadFile(dir / "dataBin.spr"), "old.bin\r\n0\r\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"data.bin", "dataBin.spr"}));
}

// A stop signal ignored when the companion starts (nohup, a background job of a script)
// stays ignored: the question goes on waiting and the run is done. One caught stops it.
struct TIgnoredSignal {
    const char* Name;
    int Ignored; // 0: none
    int Sent;
    int ExitCode;
};

void PrintTo(const TIgnoredSignal& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class CliIgnoredSignalTest : public ::testing::TestWithParam<TIgnoredSignal> {};

TEST_P(CliIgnoredSignalTest, ASignalIgnoredAtStartStaysIgnored) {
    const TIgnoredSignal& row = GetParam();
    TTempDir dir;
    WriteFile(dir / "data.bin", Pattern(10));
    WriteFile(dir / "dataBin.spr", "old.bin\r\n0\r\n");
    TTerminalRun run({"slice", "data.bin"}, dir.Path(), row.Ignored);
    ASSERT_TRUE(run.ReadUntil("[y/N] ")) << run.Terminal();
    run.Signal(row.Sent);
    // An ignored signal leaves the question open, so the run needs an answer to end; a caught one
    // ends it with nothing typed.
    if (row.ExitCode == 0)
        run.Type("y\n");
    EXPECT_EQ(run.Wait(), row.ExitCode) << run.Terminal();
    if (row.ExitCode == 0) {
        EXPECT_EQ(ReadFile(dir / "dataBin.spr"),
                  "data.bin\r\n10\r\ndataBin(part 1 of 2 ).spt\r\ndataBin(part 2 of 2 ).spt\r\n");
    } else {
        EXPECT_EQ(ReadFile(dir / "dataBin.spr"), "old.bin\r\n0\r\n");
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"data.bin", "dataBin.spr"}));
    }
}

// The last row shows that only the signal ignored at the start is spared: SIGHUP is ignored, yet
// SIGINT still ends the run.
INSTANTIATE_TEST_SUITE_P(
    Signals, CliIgnoredSignalTest,
    ::testing::Values(TIgnoredSignal{"HangUpIgnoredAtStart", SIGHUP, SIGHUP, 0},
                      TIgnoredSignal{"InterruptIgnoredAtStart", SIGINT, SIGINT, 0},
                      TIgnoredSignal{"TermIgnoredAtStart", SIGTERM, SIGTERM, 0},
                      TIgnoredSignal{"HangUpCaught", 0, SIGHUP, 129},
                      TIgnoredSignal{"OtherSignalsStillCaught", SIGHUP, SIGINT, 130}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(CliTerminalTest, ProgressBarIsDrawnOnATerminal) {
    TTempDir dir;
    WriteFile(dir / "data.bin", Pattern(1 << 20));
    TTerminalRun run({"slice", "data.bin", "-n", "3"}, dir.Path());
    EXPECT_EQ(run.Wait(), 0) << run.Terminal();
    // 1 << 20 bytes are 1.0 MB in units of 1024. The bar goes to standard error, here the
    // terminal, so the pipe carries the success message alone.
    EXPECT_NE(run.Terminal().find("100%  1.0 MB из 1.0 MB"), std::string::npos) << run.Terminal();
    EXPECT_EQ(run.Stdout(), "Разделение файла успешно завершено\n");
}

TEST(CliTerminalTest, VerifyDrawsItsProgressAndStopsOnCtrlC) {
    // Three sparse parts of 512 MiB of zeros and their true checksums: long enough to read
    // that the stop arrives first.
    const std::string zeros512MiB =
        "9acca8e8c22201155389f65abbf6bc9723edc7384ead80503839f49dcc56d767";
    TTempDir dir;
    std::string project = "big.bin\r\n" + std::to_string(3ull << 29) + "\r\n";
    std::string sums;
    for (int i = 1; i <= 3; ++i) {
        const std::string part = "big(part " + std::to_string(i) + " of 3 ).spt";
        WriteFile(dir / part, "");
        fs::resize_file(dir / part, 1ull << 29);
        project += part + "\r\n";
        sums += zeros512MiB + "  " + part + "\n";
    }
    WriteFile(dir / "big.spr", project);
    WriteFile(dir / "big.spr.sha256", sums);

    TTerminalRun run({"verify", "big.spr"}, dir.Path());
    // The total of 3 x 512 MiB belongs to the bar, so its appearance shows that the check has
    // begun before the signal is sent.
    ASSERT_TRUE(run.ReadUntil(" из 1.5 GB")) << run.Terminal();
    run.Signal(SIGINT);
    EXPECT_EQ(run.Wait(), 130) << run.Terminal();
    EXPECT_NE(run.Terminal().find("Проверка проекта прервана пользователем"), std::string::npos)
        << run.Terminal();
    EXPECT_EQ(run.Stdout(), "");
    // Three parts, the project and its checksum file: the stopped check added and removed nothing.
    EXPECT_EQ(dir.Entries().size(), 5u);
}

} // namespace
