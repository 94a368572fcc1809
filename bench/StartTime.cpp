// How long a program takes from its start to its exit (never run by the tests): the program is
// started with posix_spawn, its output sent to /dev/null, and waited for, RUNS times, each run
// beside one of /bin/true (the cost of starting any process on this machine), the order flipped
// every run. Prints the median elapsed time and the median CPU time (user + system, from the
// child's own accounting) of both, in milliseconds:
//
//   build/bench/fileslicer-start-time [--runs N] PROGRAM [ARGUMENT]...   (default 51 runs)
//
// Last line: "median PROGRAM_MS true TRUE_MS cpu PROGRAM_CPU_MS true TRUE_CPU_MS".

#include "ProgramRuns.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct TRunTime {
    double Elapsed = 0; // ms
    double Cpu = 0;     // ms
};

double Milliseconds(const timespec& From, const timespec& To) {
    return static_cast<double>(To.tv_sec - From.tv_sec) * 1e3 +
           static_cast<double>(To.tv_nsec - From.tv_nsec) / 1e6;
}

double Milliseconds(const timeval& Time) {
    return static_cast<double>(Time.tv_sec) * 1e3 + static_cast<double>(Time.tv_usec) / 1e3;
}

// One run of Argv with its standard output on /dev/null; exits the benchmark when the program
// cannot be started or does not end with status 0.
TRunTime RunOnce(const std::vector<char*>& Argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    timespec start{}, end{};
    pid_t child = 0;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const int error = posix_spawn(&child, Argv[0], &actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::fprintf(stderr, "fileslicer-start-time: %s: %s\n", Argv[0], std::strerror(error));
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0)
        if (errno != EINTR) {
            std::perror("fileslicer-start-time: wait4");
            std::exit(1);
        }
    clock_gettime(CLOCK_MONOTONIC, &end);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "fileslicer-start-time: %s did not end with status 0\n", Argv[0]);
        std::exit(1);
    }
    return {Milliseconds(start, end), Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime)};
}

} // namespace

int main(int argc, char* argv[]) {
    const std::optional<TProgramRuns> arguments =
        ReadProgramRuns(argc, argv, "fileslicer-start-time", 51);
    if (!arguments)
        return 2;
    const int runs = arguments->Runs;
    const std::vector<char*>& program = arguments->Argv;
    std::string truePath = "/bin/true";
    std::vector<char*> bare{truePath.data(), nullptr};

    RunOnce(program); // the files it reads are in the page cache from now on
    RunOnce(bare);
    std::vector<double> elapsed, cpu, bareElapsed, bareCpu;
    for (int run = 0; run < runs; ++run) {
        const bool programFirst = run % 2 == 0;
        const TRunTime a = RunOnce(programFirst ? program : bare);
        const TRunTime b = RunOnce(programFirst ? bare : program);
        const TRunTime& own = programFirst ? a : b;
        const TRunTime& base = programFirst ? b : a;
        elapsed.push_back(own.Elapsed);
        cpu.push_back(own.Cpu);
        bareElapsed.push_back(base.Elapsed);
        bareCpu.push_back(base.Cpu);
    }
    std::printf("%d runs of %s beside /bin/true, in milliseconds\n", runs, program[0]);
    std::printf("median %.2f true %.2f cpu %.2f true %.2f\n", Median(elapsed), Median(bareElapsed),
                Median(cpu), Median(bareCpu));
    return 0;
}
