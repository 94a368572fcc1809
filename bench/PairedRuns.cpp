/*
 * Runs the two sides of a benchmark in pairs and reduces their timings to medians. RunPairs calls
 * a benchmark's callback once per pair, telling it which side goes first, and keeps the timings of
 * the counted pairs. Within a run, two TMark values become a TTiming through Between, while the
 * guard objects drop standard output or name threads for as long as they live.
 * PrepareWindowBenchmark has to come before the application object, since the platform is chosen
 * when that is built.
 */
#include "PairedRuns.h"

#include "Application.h"
#include "ProcessStart.h"

#include <QIcon>

#include <QString>
#include <QtGlobal>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

double CpuSeconds() {
    // Zeroed, so a failed getrusage gives 0. RUSAGE_SELF leaves out child processes: work a run
    // hands to one is not counted.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& Time) {
        return double(Time.tv_sec) + double(Time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

TTiming Between(const TMark& Start, const TMark& End) {
    return {std::chrono::duration<double>(End.Time - Start.Time).count(), End.Cpu - Start.Cpu};
}

TStandardOutputDropped::TStandardOutputDropped() {
    // Text already buffered belongs on the real output, so it is written before the descriptor is
    // switched.
    std::fflush(stdout);
    FSaved = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Without a saved copy there would be no way back, so output is redirected only when both
    // descriptors are open.
    if (FSaved >= 0 && null >= 0)
        ::dup2(null, STDOUT_FILENO);
    if (null >= 0)
        ::close(null);
}

TStandardOutputDropped::~TStandardOutputDropped() {
    // Flushed while the descriptor still points at /dev/null; after the dup2 this text would reach
    // the real output.
    std::fflush(stdout);
    if (FSaved >= 0) {
        ::dup2(FSaved, STDOUT_FILENO);
        ::close(FSaved);
    }
}

TThreadsNamed::TThreadsNamed(const char* Name) {
    ::pthread_setname_np(::pthread_self(), Name);
}

TThreadsNamed::~TThreadsNamed() {
    ::pthread_setname_np(::pthread_self(), "untimed");
}

namespace {

QtMessageHandler PreviousMessageHandler = nullptr;

void FilterQtMessages(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
    if (Text == QLatin1String("This plugin does not support raise()"))
        return;
    if (PreviousMessageHandler)
        PreviousMessageHandler(Type, Context, Text);
}

double Ratio(double A, double B) {
    return B > 0 ? A / B : 0;
}

// The geometric mean of each two values in turn (an odd last one left out).
std::vector<double> TwoByTwo(const std::vector<double>& Ratios) {
    std::vector<double> means;
    // Neighbouring pairs run in opposite orders, so a cost of coming second cancels. With a true
    // ratio of 1.5 and a cost factor of 1.2 the two ratios are 1.25 and 1.8, and sqrt(1.25 * 1.8)
    // is 1.5 again.
    for (std::size_t i = 0; i + 1 < Ratios.size(); i += 2)
        means.push_back(std::sqrt(Ratios[i] * Ratios[i + 1]));
    return means;
}

// Sorts its own copy. Values must not be empty: n = 0 would index before the start.
double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    const std::size_t n = Values.size();
    return n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

} // namespace

void ParseArguments(int argc, char** argv, TPairOptions& Options,
                    const std::function<bool(int& I)>& TakeOwn, const std::function<bool()>& Valid,
                    const char* Usage) {
    bool known = true;
    for (int i = 1; known && i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // An option given last, without its value, falls through to TakeOwn.
        if (arg == "--runs" && hasValue)
            Options.Runs = std::atoi(argv[++i]);
        else if (arg == "--warmup" && hasValue)
            Options.Warmup = std::atoi(argv[++i]);
        else if (arg == "--cli-twice")
            Options.CliTwice = true;
        else
            known = TakeOwn(i);
    }
    // atoi gives 0 for text that is no number, so "--runs abc" ends here too.
    if (!known || Options.Runs < 1 || Options.Warmup < 0 || !Valid()) {
        std::cerr << "usage: " << argv[0] << " " << Usage << "\n";
        std::exit(2);
    }
}

void PrepareWindowBenchmark() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::setlocale(LC_ALL, "");
    KeepLargeBuffersApart();
    // Call this once only: a second call would get FilterQtMessages back as the previous handler,
    // and it would then call itself without end.
    PreviousMessageHandler = qInstallMessageHandler(FilterQtMessages);
}

void NameApplication(TApplication& Application) {
    Application.SetTitle(QStringLiteral("Tovrin File Slicer"));
    Application.setApplicationName(QStringLiteral("fileslicer"));
    Application.setWindowIcon(QIcon(QStringLiteral(":/images/fileslicer.png")));
}

int RunPairs(const char* Program, int Warmup, int Runs, const TPairRun& Pair) {
    std::vector<double> window, cli, ratio, windowCpu, cliCpu, cpuRatio;
    // One index runs through warm-up and counted pairs, so the order keeps alternating across the
    // boundary. With 1 warm-up pair, the first counted pair has the window second.
    for (int run = 0; run < Warmup + Runs; ++run) {
        TTiming w, c;
        try {
            Pair(run % 2 == 0, w, c);
        } catch (const std::exception& error) {
            std::fflush(stdout);
            std::cerr << Program << ": run " << run + 1 << ": " << error.what() << "\n";
            return 2;
        }
        const bool counted = run >= Warmup;
        const std::string name = counted ? "run " + std::to_string(run - Warmup + 1)
                                         : "warm-up " + std::to_string(run + 1);
        std::printf("%-10s window %.3f s  cli %.3f s  ratio %.3f   cpu %.3f s / %.3f s  %.3f\n",
                    name.c_str(), w.Seconds, c.Seconds, Ratio(w.Seconds, c.Seconds), w.CpuSeconds,
                    c.CpuSeconds, Ratio(w.CpuSeconds, c.CpuSeconds));
        std::fflush(stdout);
        if (!counted)
            continue;
        window.push_back(w.Seconds);
        cli.push_back(c.Seconds);
        ratio.push_back(Ratio(w.Seconds, c.Seconds));
        windowCpu.push_back(w.CpuSeconds);
        cliCpu.push_back(c.CpuSeconds);
        cpuRatio.push_back(Ratio(w.CpuSeconds, c.CpuSeconds));
    }
    // Two ratios give TwoByTwo one mean, the least Median can work on.
    if (ratio.size() < 2) {
        std::cerr << Program << ": the ratio needs at least two counted runs\n";
        return 2;
    }
    // With five counted pairs the ratio comes from pairs 1-2 and 3-4, while the window and cli
    // medians take all five, so it need not equal their quotient.
    std::printf("median cpu window %.3f cli %.3f ratio %.3f\n", Median(windowCpu), Median(cliCpu),
                Median(TwoByTwo(cpuRatio)));
    std::printf("median window %.3f cli %.3f ratio %.3f\n", Median(window), Median(cli),
                Median(TwoByTwo(ratio)));
    return 0;
}
