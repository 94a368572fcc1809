// The window program's join against the command-line companion's, in one process.
//
// Builds the program's own main window inside its own application object. Every run joins
// the project twice, each time into a fresh empty directory in a temporary directory beside
// the project's directory (so on the same file system):
//  - window: the splicer dialog opens from the main window's button, the project is loaded
//    through the file-open dialog and the directory chosen through the folder picker (both
//    answered by the toolkit's scripts), then the splice button is clicked. Timed from the
//    click to the result box; the progress window is up meanwhile, as for a user.
//  - cli: the steps `fileslicer-cli splice PROJECT -o DIR` takes once it has loaded the
//    project, through the companion's own code: its console hooks, its progress monitor,
//    no processing of window events. Timed from their start to the result.
// Both verify the parts when the project has a checksum file. The order flips every run;
// the disk is synced before every join; every joined file is checked against the project's
// recorded size and removed afterwards (untimed).
//
// Usage: fileslicer-window-join PROJECT.spr [--runs N] [--warmup N] [--cli-twice]
// With --cli-twice both joins of a run are the companion's (printed as "window" and "cli"): a
// check on the pairing itself, which should then give a ratio near 1.
// Prints one line per run, then the medians of the counted runs; the last line is
// "median window S cli S ratio R", R the median, over each two runs in turn (the first counted
// and the second, the third and the fourth, ...), of the geometric mean of their two ratios:
// whichever join comes second in a run can pay for fresh memory run after run on a virtual
// machine that takes idle memory back, and two runs in turn put each program second once, so
// that cost cancels (an odd last run is printed and left out). Exit status 0 when
// every join succeeded, 2 when one failed (or on wrong usage). Runs on the offscreen platform
// unless QT_QPA_PLATFORM names another (e.g. xcb under Xvfb). Not a test: CI never runs it.

#include "Application.h"
#include "Commands.h"
#include "ConsoleIO.h"
#include "FileDialogs.h"
#include "FileSplicer.h"
#include "MainFrm.h"
#include "MessageBox.h"
#include "ProcessStart.h"
#include "RunMessages.h"
#include "SpliceRun.h"
#include "Text.h"
#include "UserHooks.h"
#include "WindowDriver.h"

#include <QIcon>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

struct TOptions {
    std::string Project;
    int Runs = 5;
    int Warmup = 1;
    bool CliTwice = false;
};

// Processor time of the whole process so far (user + system, every thread), in seconds.
double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& Time) {
        return double(Time.tv_sec) + double(Time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A moment of a run: the clock and the processor time spent so far.
struct TMark {
    TClock::time_point Time = TClock::now();
    double Cpu = CpuSeconds();
};

// Elapsed and processor time of one join, in seconds.
struct TTiming {
    double Seconds = 0;
    double CpuSeconds = 0;
};

TTiming Between(const TMark& Start, const TMark& End) {
    return {std::chrono::duration<double>(End.Time - Start.Time).count(), End.Cpu - Start.Cpu};
}

// The answers the window program gets from its scripted dialogs, and the boxes it showed.
struct TWindowScripts {
    std::string Project;
    std::string Directory;
    std::vector<std::string> Boxes;
    TMark LastBox; // when the last box came up
};

// Sends standard output to /dev/null while alive, as the benchmark script does with the
// companion's output.
class TStandardOutputDropped {
public:
    TStandardOutputDropped() {
        std::fflush(stdout);
        FSaved = ::dup(STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (FSaved >= 0 && null >= 0)
            ::dup2(null, STDOUT_FILENO);
        if (null >= 0)
            ::close(null);
    }
    ~TStandardOutputDropped() {
        std::fflush(stdout);
        if (FSaved >= 0) {
            ::dup2(FSaved, STDOUT_FILENO);
            ::close(FSaved);
        }
    }
    TStandardOutputDropped(const TStandardOutputDropped&) = delete;
    TStandardOutputDropped& operator=(const TStandardOutputDropped&) = delete;

private:
    int FSaved = -1;
};

std::string Joined(const std::vector<std::string>& Lines) {
    std::string text;
    for (const std::string& line : Lines)
        text += "\n  " + line;
    return text;
}

// Joins the project through the splicer dialog into Dir. Raises when the dialog did not open
// or the run did not end with the success box alone.
TTiming JoinInWindow(QWidget* Main, TWindowScripts& Scripts, const std::string& Dir) {
    Scripts.Directory = Dir;
    Scripts.Boxes.clear();
    TMark start;
    const bool opened = OpenDialog(Main, "BtnShowSpliceFrm", [&](QWidget* Dialog) {
        Click(Dialog, "BtnBrowsePFName");
        Click(Dialog, "BtnBrowseDir");
        ::sync();
        start = TMark();
        Click(Dialog, "BtnSpliceFile");
    });
    if (!opened)
        throw std::runtime_error("the splicer dialog did not open modally");
    const std::string success = RunResultMessage(TRunKind::Splice, TRunResult::Done).Text;
    if (!SuccessBoxAlone(Scripts.Boxes, success))
        throw std::runtime_error("the window join showed:" + Joined(Scripts.Boxes));
    return Between(start, Scripts.LastBox);
}

// Joins Project into Dir the way the companion's splice command does once it has loaded the
// project. Raises when loading fails or the run does not end done. The companion's stop
// handlers stay uninstalled (Ctrl-C ends the benchmark); the run polls their flag all the same.
TTiming JoinAsCli(const std::string& Project, const std::string& Dir) {
    const TConsoleHooks hooks(false);
    TFileSplicer splicer;
    splicer.SetVerify(true);
    splicer.SetProjectFileName(Project);
    const TFilesFound& found = splicer.FilesFound();
    if (splicer.ProjectFileName().empty() ||
        std::find(found.begin(), found.end(), false) != found.end())
        throw std::runtime_error("the command-line join could not load " + Project);
    splicer.SetOutputDir(Dir);
    const TStandardOutputDropped quiet;
    ::sync();
    const TMark start;
    const int status =
        RunPrepared(TRunKind::Splice, splicer, PrepareSpliceRun, &TFileSplicer::SpliceFile);
    const TMark end;
    if (status != ExitDone)
        throw std::runtime_error("the command-line join ended with exit status " +
                                 std::to_string(status));
    return Between(start, end);
}

void CheckJoinedSize(const std::string& File, std::int64_t Size) {
    std::error_code error;
    const std::uintmax_t joined = fs::file_size(File, error);
    if (error)
        throw std::runtime_error(File + ": " + error.message());
    if (std::int64_t(joined) != Size)
        throw std::runtime_error(File + " holds " + std::to_string(joined) +
                                 " bytes, the project records " + std::to_string(Size));
}

double Ratio(double A, double B) {
    return B > 0 ? A / B : 0;
}

// The geometric mean of each two values in turn (an odd last one left out).
std::vector<double> TwoByTwo(const std::vector<double>& Ratios) {
    std::vector<double> means;
    for (std::size_t i = 0; i + 1 < Ratios.size(); i += 2)
        means.push_back(std::sqrt(Ratios[i] * Ratios[i + 1]));
    return means;
}

double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    const std::size_t n = Values.size();
    return n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

// Drops the offscreen platform's warning that it cannot raise a window (twice every window
// join); every other message goes on as before.
QtMessageHandler PreviousMessageHandler = nullptr;

void FilterQtMessages(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
    if (Text == QLatin1String("This plugin does not support raise()"))
        return;
    if (PreviousMessageHandler)
        PreviousMessageHandler(Type, Context, Text);
}

[[noreturn]] void Usage(const char* Program) {
    std::cerr << "usage: " << Program << " PROJECT.spr [--runs N] [--warmup N] [--cli-twice]\n";
    std::exit(2);
}

TOptions ParseOptions(int argc, char** argv) {
    TOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--runs" && hasValue)
            options.Runs = std::atoi(argv[++i]);
        else if (arg == "--warmup" && hasValue)
            options.Warmup = std::atoi(argv[++i]);
        else if (arg == "--cli-twice")
            options.CliTwice = true;
        else if (options.Project.empty() && !arg.starts_with("-"))
            options.Project = arg;
        else
            Usage(argv[0]);
    }
    if (options.Project.empty() || options.Runs < 1 || options.Warmup < 0)
        Usage(argv[0]);
    return options;
}

// Both joins of one run, in the order given; each into a fresh directory under Base that is
// removed afterwards.
void JoinBoth(QWidget* Main, TWindowScripts& Scripts, const TFileSplicer& Project,
              const std::string& Base, bool WindowFirst, bool CliTwice, TTiming& Window,
              TTiming& Cli) {
    for (const bool inWindow : {WindowFirst, !WindowFirst}) {
        const std::string dir = Base + (inWindow ? "/window" : "/cli");
        fs::create_directory(dir);
        if (inWindow && CliTwice)
            Window = JoinAsCli(Project.ProjectFileName(), dir);
        else if (inWindow)
            Window = JoinInWindow(Main, Scripts, dir);
        else
            Cli = JoinAsCli(Project.ProjectFileName(), dir);
        CheckJoinedSize(dir + "/" + Project.FileName(), Project.FileSize());
        fs::remove_all(dir);
    }
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::setlocale(LC_ALL, "");
    KeepLargeBuffersApart(); // as both programs do
    const TOptions options = ParseOptions(argc, argv);
    PreviousMessageHandler = qInstallMessageHandler(FilterQtMessages);
    TApplication application(argc, argv);
    application.SetTitle(QStringLiteral("Tovrin File Slicer"));
    application.setApplicationName(QStringLiteral("fileslicer"));
    application.setWindowIcon(QIcon(QStringLiteral(":/images/fileslicer.png")));

    TWindowScripts scripts;
    scripts.Project = fs::absolute(options.Project).lexically_normal().string();
    SetOpenDialogScript(
        [&](const TOpenDialog&) -> std::optional<std::string> { return scripts.Project; });
    SetSelectDirectoryScript(
        [&](const std::string&) -> std::optional<std::string> { return scripts.Directory; });
    SetMessageBoxScript([&](const TMessageBoxRequest& Request) {
        scripts.LastBox = TMark();
        scripts.Boxes.push_back(Request.Text);
        return false; // a fresh directory: no question is expected
    });

    TFileSplicer project;
    project.SetProjectFileName(scripts.Project);
    const TFilesFound& found = project.FilesFound();
    if (project.ProjectFileName().empty() || !scripts.Boxes.empty() ||
        std::find(found.begin(), found.end(), false) != found.end()) {
        std::cerr << "fileslicer-window-join: " << scripts.Project << " is not a complete project"
                  << Joined(scripts.Boxes) << "\n";
        return 2;
    }
    const fs::path beside = fs::path(scripts.Project).parent_path().parent_path();
    QTemporaryDir outputs(ToQt((beside / "fileslicer-window-join-XXXXXX").string()));
    if (!outputs.isValid()) {
        std::cerr << "fileslicer-window-join: cannot create a directory in " << beside.string()
                  << ": " << FromQt(outputs.errorString()) << "\n";
        return 2;
    }
    std::printf("%s: %zu parts, %lld bytes, %s; platform %s; output in %s\n",
                scripts.Project.c_str(), project.PartNames().size(), (long long)project.FileSize(),
                project.Verifies() ? "verified" : "not verified",
                FromQt(QApplication::platformName()).c_str(), FromQt(outputs.path()).c_str());

    TMainForm mainForm;
    MainForm = &mainForm;
    mainForm.show();

    std::vector<double> window, cli, ratio, windowCpu, cliCpu, cpuRatio;
    for (int run = 0; run < options.Warmup + options.Runs; ++run) {
        TTiming w, c;
        try {
            JoinBoth(&mainForm, scripts, project, FromQt(outputs.path()), run % 2 == 0,
                     options.CliTwice, w, c);
        } catch (const std::exception& error) {
            std::fflush(stdout);
            std::cerr << "fileslicer-window-join: run " << run + 1 << ": " << error.what() << "\n";
            MainForm = nullptr;
            return 2;
        }
        const bool counted = run >= options.Warmup;
        const std::string name = counted ? "run " + std::to_string(run - options.Warmup + 1)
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
    MainForm = nullptr;
    if (ratio.size() < 2) {
        std::cerr << "fileslicer-window-join: the ratio needs at least two counted runs\n";
        return 2;
    }
    std::printf("median cpu window %.3f cli %.3f ratio %.3f\n", Median(windowCpu), Median(cliCpu),
                Median(TwoByTwo(cpuRatio)));
    std::printf("median window %.3f cli %.3f ratio %.3f\n", Median(window), Median(cli),
                Median(TwoByTwo(ratio)));
    return 0;
}
