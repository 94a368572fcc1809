#pragma once
// Runs the built fileslicer-cli as a child process on real files in a temporary directory.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace fs = std::filesystem;

struct TCliResult {
    int ExitCode = -1; // the exit status, or 128 + signal when the child was killed
    std::string Out;
    std::string Err;
};

// One child process: standard input from /dev/null (not a terminal), standard output and
// standard error captured through pipes, a clean "C" locale, SIGINT, SIGTERM and SIGHUP not
// ignored. FileSizeLimit, when not 0, is the child's RLIMIT_FSIZE in bytes: a write beyond it fails
// as on a full disk.
class TCliProcess {
public:
    TCliProcess(const std::vector<std::string>& Args, const fs::path& WorkDir,
                std::uint64_t FileSizeLimit = 0);
    ~TCliProcess();
    TCliProcess(const TCliProcess&) = delete;
    TCliProcess& operator=(const TCliProcess&) = delete;

    // True while the child has not exited (it is not reaped here).
    bool Running() const;
    void Signal(int Number) const;
    // Reads the output until both pipes close, then reaps the child.
    TCliResult Wait();

private:
    pid_t FPid = -1;
    int FOut = -1;
    int FErr = -1;
};

// The companion's environment in tests: this process's, with the locale fixed to C.UTF-8.
std::vector<std::string> ChildEnvironment();
// argv/envp pointers to Strings, ending with a null pointer.
std::vector<char*> Pointers(std::vector<std::string>& Strings);

// Runs the companion to its end.
TCliResult RunCli(const std::vector<std::string>& Args, const fs::path& WorkDir,
                  std::uint64_t FileSizeLimit = 0);

// Polls Condition every millisecond until it holds or Limit passes; true when it held.
bool WaitUntil(const std::function<bool()>& Condition,
               std::chrono::seconds Limit = std::chrono::seconds(30));
