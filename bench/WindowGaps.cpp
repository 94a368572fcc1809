// How free the window thread stays while the window program slices and joins.
//
// Builds the program's own main window inside its own application object, writes a source
// file of the size given (in a fresh temporary directory under DIR, default the current
// directory), slices it into PARTS parts through the slicer dialog, then joins the project
// (verified) through the splicer dialog into a fresh directory beside it. A 10 ms timer
// ticks on the window thread meanwhile; for each run the longest gap between two ticks from
// the click to the result box is printed, with the number of ticks and the run's time.
//
// Usage: fileslicer-window-gaps SIZE [--parts N] [--dir DIR]   (SIZE in bytes, or with K, M
// or G, powers of 1024). A slow disk is imitated with the test fault library, e.g. a USB
// stick writing 20 MB/s: with LD_PRELOAD=build/tests/libfs_fault_shim.so and
// FSHIM_WRITE_RATE=20000000 in the environment, build/bench/fileslicer-window-gaps 4G.
// Prints one line per run; exit status 0 when both runs succeeded, 2 otherwise. Runs on the
// offscreen platform unless QT_QPA_PLATFORM names another. Not a test: CI never runs it.

#include "Application.h"
#include "FileDialogs.h"
#include "MainFrm.h"
#include "MessageBox.h"
#include "ProcessStart.h"
#include "RunMessages.h"
#include "Text.h"
#include "WindowDriver.h"

#include <QSlider>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

struct TOptions {
    std::int64_t Size = 0;
    int Parts = 3;
    std::string Dir = ".";
};

// What the window thread was doing, sampled from another thread every 2 ms: its scheduler
// state ("R" running or waiting for a processor, "S" asleep, "D" in the disk's wait) and, when
// not running, the system call it is in (by number). A long gap made of "R" samples is a
// processor shortage; one made of "S" or "D" samples in one call is a wait to be removed.
class TThreadSampler {
public:
    TThreadSampler()
        : FTask("/proc/self/task/" + std::to_string(::gettid())) {
        FSampler = std::jthread([this](std::stop_token Stop) {
            while (!Stop.stop_requested()) {
                const std::string sample = Sample();
                {
                    const std::lock_guard lock(FMutex);
                    ++FSamples[sample];
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    // The samples since the last call, as "STATE[:CALL] xCOUNT" items.
    std::string Take() {
        std::map<std::string, int> samples;
        {
            const std::lock_guard lock(FMutex);
            samples.swap(FSamples);
        }
        std::string text;
        for (const auto& [sample, count] : samples)
            text += (text.empty() ? "" : " ") + sample + " x" + std::to_string(count);
        return text;
    }

private:
    std::string Sample() const {
        std::ifstream stat(FTask + "/stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t close = line.rfind(')');
        const std::string state = close + 2 < line.size() ? line.substr(close + 2, 1) : "?";
        if (state == "R")
            return state;
        std::ifstream call(FTask + "/syscall");
        std::string number;
        call >> number;
        return state + ":" + number;
    }

    const std::string FTask;
    std::mutex FMutex;
    std::map<std::string, int> FSamples;
    std::jthread FSampler; // last: stops before the members it uses go
};

// The longest gap between two ticks of a 10 ms timer on the window thread while it lives,
// and what the window thread was doing in it.
class TTickGaps {
public:
    TTickGaps() {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
        FTimer.start(10);
    }
    double LongestMs() const { return std::chrono::duration<double, std::milli>(FLongest).count(); }
    // When the longest gap ended, in seconds from the start.
    double LongestAt() const { return std::chrono::duration<double>(FLongestEnd - FStart).count(); }
    const std::string& LongestSamples() const { return FLongestSamples; }
    int Ticks() const { return FTicks; }

private:
    void Tick() {
        const TClock::time_point now = TClock::now();
        std::string samples = FSampler.Take();
        if (now - FLast > FLongest) {
            FLongest = now - FLast;
            FLongestEnd = now;
            FLongestSamples = std::move(samples);
        }
        FLast = now;
        ++FTicks;
    }

    QTimer FTimer;
    TThreadSampler FSampler;
    const TClock::time_point FStart = TClock::now();
    TClock::time_point FLast = FStart;
    TClock::time_point FLongestEnd = FStart;
    TClock::duration FLongest{};
    std::string FLongestSamples;
    int FTicks = 0;
};

struct TScripts {
    std::string File;      // the file-open dialog's answer
    std::string Directory; // the folder picker's answer
    std::vector<std::string> Boxes;
};

std::int64_t ParseSize(const std::string& Text) {
    std::size_t end = 0;
    std::int64_t size = std::stoll(Text, &end);
    const std::string unit = Text.substr(end);
    const std::string units = "KMG";
    if (unit.size() == 1 && units.find(unit[0]) != std::string::npos)
        size <<= 10 * (units.find(unit[0]) + 1);
    else if (!unit.empty())
        throw std::invalid_argument(Text);
    return size;
}

[[noreturn]] void Usage(const char* Program) {
    std::cerr << "usage: " << Program << " SIZE [--parts N] [--dir DIR]\n";
    std::exit(2);
}

TOptions ParseOptions(int argc, char** argv) {
    TOptions options;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--parts" && i + 1 < argc)
                options.Parts = std::stoi(argv[++i]);
            else if (arg == "--dir" && i + 1 < argc)
                options.Dir = argv[++i];
            else if (options.Size == 0 && !arg.starts_with("-"))
                options.Size = ParseSize(arg);
            else
                Usage(argv[0]);
        }
    } catch (const std::exception&) {
        Usage(argv[0]);
    }
    if (options.Size <= 0 || options.Parts < 2 || options.Parts > 50)
        Usage(argv[0]);
    return options;
}

void WriteSource(const std::string& Path, std::int64_t Size) {
    std::ofstream out(Path, std::ios::binary);
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 131 + i / 4093);
    for (std::int64_t left = Size; left > 0;) {
        const auto n = static_cast<std::streamsize>(std::min<std::int64_t>(left, block.size()));
        out.write(block.data(), n);
        left -= n;
    }
    if (!out.flush())
        throw std::runtime_error("cannot write " + Path);
}

// Runs one dialog of the main window: Prepare inside it, then a click on Action, timed with
// the tick gaps until the run's boxes are shown. Raises unless the boxes are Expected alone.
void RunDialog(QWidget* Main, TScripts& Scripts, const char* Opener, const char* Action,
               const std::function<void(QWidget*)>& Prepare, const std::string& Expected,
               const char* Name) {
    Scripts.Boxes.clear();
    std::optional<TTickGaps> gaps;
    TClock::time_point start;
    const bool opened = OpenDialog(Main, Opener, [&](QWidget* Dialog) {
        Prepare(Dialog);
        gaps.emplace();
        start = TClock::now();
        Click(Dialog, Action);
    });
    const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
    if (!opened || !SuccessBoxAlone(Scripts.Boxes, Expected))
        throw std::runtime_error(std::string(Name) + " did not end with its success box alone");
    std::printf("%-6s longest gap %.1f ms (ending %.2f s in)  ticks %d  time %.2f s\n", Name,
                gaps->LongestMs(), gaps->LongestAt(), gaps->Ticks(), seconds);
    std::printf("       window thread in that gap: %s\n", gaps->LongestSamples().c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::setlocale(LC_ALL, "");
    KeepLargeBuffersApart(); // as both programs do
    const TOptions options = ParseOptions(argc, argv);
    TApplication application(argc, argv);
    application.SetTitle(QStringLiteral("Tovrin File Slicer"));

    QTemporaryDir work(
        ToQt((fs::absolute(options.Dir) / "fileslicer-window-gaps-XXXXXX").string()));
    if (!work.isValid()) {
        std::cerr << "fileslicer-window-gaps: cannot create a directory in " << options.Dir << "\n";
        return 2;
    }
    const std::string dir = FromQt(work.path());
    TScripts scripts;
    SetOpenDialogScript(
        [&](const TOpenDialog&) -> std::optional<std::string> { return scripts.File; });
    SetSelectDirectoryScript(
        [&](const std::string&) -> std::optional<std::string> { return scripts.Directory; });
    SetMessageBoxScript([&](const TMessageBoxRequest& Request) {
        scripts.Boxes.push_back(Request.Text);
        return false;
    });

    TMainForm mainForm;
    MainForm = &mainForm;
    mainForm.show();
    try {
        scripts.File = dir + "/source.bin";
        WriteSource(scripts.File, options.Size);
        std::printf("%lld bytes, %d parts, in %s\n", (long long)options.Size, options.Parts,
                    dir.c_str());
        RunDialog(
            &mainForm, scripts, "BtnShowSliceFrm", "BtnSliceFile",
            [&](QWidget* Dialog) {
                Click(Dialog, "BtnBrowseFile");
                Dialog->findChild<QSlider*>(QStringLiteral("TrackBarFParts"))
                    ->setValue(options.Parts);
            },
            RunResultMessage(TRunKind::Slice, TRunResult::Done).Text, "slice");
        fs::remove(scripts.File);
        scripts.File = dir + "/sourceBin.spr";
        scripts.Directory = dir + "/joined";
        fs::create_directory(scripts.Directory);
        RunDialog(
            &mainForm, scripts, "BtnShowSpliceFrm", "BtnSpliceFile",
            [&](QWidget* Dialog) {
                Click(Dialog, "BtnBrowsePFName");
                Click(Dialog, "BtnBrowseDir");
            },
            RunResultMessage(TRunKind::Splice, TRunResult::Done).Text, "join");
    } catch (const std::exception& error) {
        std::cerr << "fileslicer-window-gaps: " << error.what() << "\n";
        MainForm = nullptr;
        return 2;
    }
    MainForm = nullptr;
    return 0;
}
