/*
 * Starts the program under test with posix_spawn and turns its run into an exit code and two
 * strings. The constructor settles what the child inherits, namely pipes, working directory,
 * environment, signal actions and file-size limit, and spawns it. Wait then reads both pipes until
 * they close and reaps the child; RunCli does both in one step. In between, a test may poll with
 * Running and WaitUntil and send a signal. FPid ties these together: it holds the child's number
 * until Wait sets it to -1, so Running and Signal belong before Wait, and Wait is called once.
 */
#include "CliTestSupport.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

void Check(int Result, const char* What) {
    // Serves both ways of failing used here: pipe2 and setrlimit return -1, posix_spawn returns an
    // error number.
    if (Result != 0)
        throw std::runtime_error(std::string(What) + " failed");
}

// Lowers this process's file-size limit while a child is spawned, which inherits it.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(std::uint64_t Limit) {
        ::getrlimit(RLIMIT_FSIZE, &FSaved);
        if (Limit == 0)
            return;
        rlimit lowered = FSaved;
        lowered.rlim_cur = Limit;
        Check(::setrlimit(RLIMIT_FSIZE, &lowered), "setrlimit");
    }
    ~TFileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &FSaved); }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FSaved{};
};

} // namespace

std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // The prefix LANG also takes out LANGUAGE, which can choose the language of messages.
        if (!entry.starts_with("LC_") && !entry.starts_with("LANG"))
            env.push_back(entry);
    }
    env.push_back("LC_ALL=C.UTF-8");
    return env;
}

// The pointers lead into Strings, which must outlive them and stay unchanged until the spawn.
std::vector<char*> Pointers(std::vector<std::string>& Strings) {
    std::vector<char*> result;
    for (std::string& s : Strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

TCliProcess::TCliProcess(const std::vector<std::string>& Args, const fs::path& WorkDir,
                         std::uint64_t FileSizeLimit) {
    int out[2];
    int err[2];
    Check(::pipe2(out, O_CLOEXEC), "pipe");
    Check(::pipe2(err, O_CLOEXEC), "pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, WorkDir.c_str());

    std::vector<std::string> argv{FILESLICER_CLI};
    argv.insert(argv.end(), Args.begin(), Args.end());
    std::vector<std::string> env = ChildEnvironment();
    // The stop signals at their default actions, whatever this process inherited (a test run
    // started in the background of a script has SIGINT ignored, which the child would keep).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // Lives until the constructor ends, so the lowered limit covers the spawn and is lifted again
    // even when the last Check throws.
    const TFileSizeLimit limit(FileSizeLimit);
    const int spawned = ::posix_spawn(&FPid, FILESLICER_CLI, &actions, &attributes,
                                      Pointers(argv).data(), Pointers(env).data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // With this process's write ends closed, the child's exit closes the last ones and the reads
    // in Wait meet an end of file.
    FOut = out[0];
    FErr = err[0];
    Check(spawned, "posix_spawn");
}

TCliProcess::~TCliProcess() {
    if (FPid > 0) {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
    }
    if (FOut >= 0)
        ::close(FOut);
    if (FErr >= 0)
        ::close(FErr);
}

bool TCliProcess::Running() const {
    siginfo_t info{};
    // WNOWAIT leaves an ended child to be reaped by Wait, which needs its status. WNOHANG returns
    // at once, and a child still running shows as an si_pid of 0.
    return ::waitid(P_PID, FPid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

void TCliProcess::Signal(int Number) const {
    ::kill(FPid, Number);
}

TCliResult TCliProcess::Wait() {
    TCliResult result;
    std::array<pollfd, 2> fds{pollfd{FOut, POLLIN, 0}, pollfd{FErr, POLLIN, 0}};
    std::array<std::string*, 2> sinks{&result.Out, &result.Err};
    int open = 2;
    while (open > 0) {
        // Both pipes are watched together: reading one to its end first could block a child that
        // has filled the other.
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            break;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // poll skips negative descriptors, so a finished pipe drops out while the other
                // goes on.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    ::waitpid(FPid, &status, 0);
    FPid = -1;
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

TCliResult RunCli(const std::vector<std::string>& Args, const fs::path& WorkDir,
                  std::uint64_t FileSizeLimit) {
    return TCliProcess(Args, WorkDir, FileSizeLimit).Wait();
}

bool WaitUntil(const std::function<bool()>& Condition, std::chrono::seconds Limit) {
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    while (!Condition()) {
        // The condition is tried before the clock, so it is checked at least once even with a
        // Limit of 0.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
