#pragma once
// What the benchmarks of the window program against the command-line companion share: the
// timing of one run, the pairing of the two in alternating order, and the statistic.

#include <chrono>
#include <functional>

// Processor time of the whole process so far (user + system, every thread), in seconds.
double CpuSeconds();

// A moment of a run: the clock and the processor time spent so far.
struct TMark {
    std::chrono::steady_clock::time_point Time = std::chrono::steady_clock::now();
    double Cpu = CpuSeconds();
};

// Elapsed and processor time of one run, in seconds.
struct TTiming {
    double Seconds = 0;
    double CpuSeconds = 0;
};

TTiming Between(const TMark& Start, const TMark& End);

// Sends standard output to /dev/null while alive, as the benchmark script does with the
// companion's output.
class TStandardOutputDropped {
public:
    TStandardOutputDropped();
    ~TStandardOutputDropped();
    TStandardOutputDropped(const TStandardOutputDropped&) = delete;
    TStandardOutputDropped& operator=(const TStandardOutputDropped&) = delete;

private:
    int FSaved = -1;
};

// Names the calling thread Name while alive, and "untimed" afterwards. Threads take the name of
// the thread that starts them, so every thread a run starts carries its side's name, and a
// profile sorted by thread name (perf report --sort comm) splits the two sides' processor time.
class TThreadsNamed {
public:
    explicit TThreadsNamed(const char* Name);
    ~TThreadsNamed();
    TThreadsNamed(const TThreadsNamed&) = delete;
    TThreadsNamed& operator=(const TThreadsNamed&) = delete;
};

class TApplication;

// What comes before the application object: the offscreen platform unless QT_QPA_PLATFORM names
// another, the user's locale and the large buffers' memory setting as both programs have them,
// and the offscreen platform's warning that it cannot raise a window (twice every run in a
// dialog) dropped; every other message of the toolkit goes on as before.
void PrepareWindowBenchmark();

// Names Application, and gives it its icon, as the window program does.
void NameApplication(TApplication& Application);

// The options both benchmarks take: --runs N (counted pairs), --warmup N (pairs not counted
// first), --cli-twice (the companion's run in both places of every pair: a check on the pairing
// itself, whose ratio should then be near 1).
struct TPairOptions {
    int Runs = 5;
    int Warmup = 1;
    bool CliTwice = false;
};

// Reads the arguments into Options: TPairOptions' own, and the program's through TakeOwn(I),
// which takes argv[I] (and its value, moving I past it) and is false for what it does not know.
// Anything else, fewer than one counted run or Valid false afterwards ends the program with
// "usage: PROGRAM Usage" on standard error and exit status 2.
void ParseArguments(int argc, char** argv, TPairOptions& Options,
                    const std::function<bool(int& I)>& TakeOwn, const std::function<bool()>& Valid,
                    const char* Usage);

// Both runs of one pair, in the order WindowFirst gives; each fills its timing. Raises when a
// run failed.
using TPairRun = std::function<void(bool WindowFirst, TTiming& Window, TTiming& Cli)>;

// Runs Warmup + Runs pairs, the window's run first in every odd one, and prints one line per
// pair, then the medians of the counted pairs; the last line is "median window S cli S ratio R",
// R the median, over each two pairs in turn (the first counted and the second, ...), of the
// geometric mean of their two ratios: whichever run comes second in a pair can pay for fresh
// memory pair after pair on a virtual machine that takes idle memory back, and two pairs in turn
// put each program second once, so that cost cancels (an odd last pair is printed and left
// out). Returns the exit status: 0 when every run succeeded, 2 when one failed (said on
// standard error, after Program) or fewer than two pairs were counted.
int RunPairs(const char* Program, int Warmup, int Runs, const TPairRun& Pair);
