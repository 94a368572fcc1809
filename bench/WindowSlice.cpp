// The window program's slice against the command-line companion's, in one process.
//
// Builds the program's own main window inside its own application object. Every run slices
// SOURCE twice into PARTS parts, each time in a fresh directory, in a temporary directory in the
// source's directory (so on the same file system), that holds a second name (a hard link) of
// SOURCE: the project, its parts and its checksum file are made beside that name.
//  - window: the slicer dialog opens from the main window's button, the file is chosen through
//    the file-open dialog (answered by the toolkit's script) and the parts count set on the
//    dialog's slider, then the slice button is clicked. Timed from the click to the result box;
//    the progress window is up meanwhile, as for a user.
//  - cli: the steps `fileslicer-cli slice SOURCE -n PARTS` takes once it has taken the source,
//    through the companion's own code: its console hooks, its progress monitor, no processing of
//    window events. Timed from their start to the result.
// The order flips every run; the disk is synced before every slice; every slice's parts are
// checked against the source's size and removed afterwards with the directory (untimed).
//
// Usage: fileslicer-window-slice SOURCE [--parts N] [--runs N] [--warmup N] [--cli-twice]
// (default 2 parts, 5 runs after 1 warm-up). With --cli-twice both slices of a run are the
// companion's (printed as "window" and "cli"): a check on the pairing itself, which should then
// give a ratio near 1. Prints one line per run, then the medians of the counted runs; the last
// line is "median window S cli S ratio R", R the median over each two runs in turn of the
// geometric mean of their two ratios, as fileslicer-window-join gives it. Exit status 0 when
// every slice succeeded, 2 when one failed (or on wrong usage). Runs on the offscreen platform
// unless QT_QPA_PLATFORM names another (e.g. xcb under Xvfb). Not a test: CI never runs it.
// Under perf record, `perf report --sort comm` splits the processor time by side: every thread
// of the window's runs is named slice-window, of the companion's slice-cli, and the main thread
// between runs untimed.

#include "Application.h"
#include "CliRun.h"
#include "Commands.h"
#include "ConsoleIO.h"
#include "FileDialogs.h"
#include "FileSlicer.h"
#include "MainFrm.h"
#include "MessageBox.h"
#include "PairedRuns.h"
#include "RunMessages.h"
#include "SliceRun.h"
#include "Text.h"
#include "UserHooks.h"
#include "WindowDriver.h"

#include <QSlider>
#include <QString>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TOptions : TPairOptions {
    std::string Source;
    int Parts = 2;
};

// The answer the window program gets from its scripted file-open dialog, and the boxes it showed.
struct TWindowScripts {
    std::string File;
    std::vector<std::string> Boxes;
    TMark LastBox; // when the last box came up
};

// Slices File (in a directory of its own) through the slicer dialog into Parts parts. Raises
// when the dialog did not open or the run did not end with the success box alone.
TTiming SliceInWindow(QWidget* Main, TWindowScripts& Scripts, const std::string& File, int Parts) {
    Scripts.File = File;
    Scripts.Boxes.clear();
    TMark start;
    bool partsSet = false;
    const bool opened = OpenDialog(Main, "BtnShowSliceFrm", [&](QWidget* Dialog) {
        Click(Dialog, "BtnBrowseFile");
        auto* const slider = Dialog->findChild<QSlider*>(QStringLiteral("TrackBarFParts"));
        if (!slider)
            return;
        slider->setValue(Parts);
        partsSet = slider->value() == Parts;
        ::sync();
        start = TMark();
        Click(Dialog, "BtnSliceFile");
    });
    if (!opened)
        throw std::runtime_error("the slicer dialog did not open modally");
    if (!partsSet)
        throw std::runtime_error("the slicer dialog's slider did not take " +
                                 std::to_string(Parts) + " parts");
    const std::string success = RunResultMessage(TRunKind::Slice, TRunResult::Done).Text;
    std::string boxes;
    for (const std::string& box : Scripts.Boxes)
        boxes += "\n  " + box;
    if (!SuccessBoxAlone(Scripts.Boxes, success))
        throw std::runtime_error("the window slice showed:" + boxes);
    return Between(start, Scripts.LastBox);
}

// Slices File into Parts parts the way the companion's slice command does once it has taken
// the source. Raises when taking it fails or the run does not end done.
TTiming SliceAsCli(const std::string& File, int Parts) {
    const TConsoleHooks hooks(false);
    TFileSlicer slicer;
    if (!ChooseSliceSource(slicer, File))
        throw std::runtime_error("the command-line slice could not take " + File);
    slicer.SetPartsCount(Parts);
    return TimeCliRun(TRunKind::Slice, slicer, PrepareSliceRun, &TFileSlicer::SliceFile, "slice");
}

// Raises unless Dir holds a project and Parts parts that add up to Size bytes.
void CheckSliced(const std::string& Dir, int Parts, std::int64_t Size) {
    int parts = 0;
    int projects = 0;
    std::int64_t bytes = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(Dir)) {
        if (entry.path().extension() == ".spt") {
            ++parts;
            bytes += static_cast<std::int64_t>(entry.file_size());
        } else if (entry.path().extension() == ".spr") {
            ++projects;
        }
    }
    if (parts != Parts || projects != 1 || bytes != Size)
        throw std::runtime_error(Dir + " holds " + std::to_string(projects) + " projects and " +
                                 std::to_string(parts) + " parts of " + std::to_string(bytes) +
                                 " bytes, where 1 project and " + std::to_string(Parts) +
                                 " parts of " + std::to_string(Size) + " bytes were due");
}

// Both slices of one run, in the order given; each of a second name of Source in a fresh
// directory under Base that is removed afterwards.
void SliceBoth(QWidget* Main, TWindowScripts& Scripts, const TOptions& Options, std::int64_t Size,
               const std::string& Base, bool WindowFirst, TTiming& Window, TTiming& Cli) {
    for (const bool inWindow : {WindowFirst, !WindowFirst}) {
        const std::string dir = Base + (inWindow ? "/window" : "/cli");
        fs::create_directory(dir);
        const std::string file = dir + "/" + fs::path(Options.Source).filename().string();
        fs::create_hard_link(Options.Source, file);
        {
            const TThreadsNamed named(inWindow ? "slice-window" : "slice-cli");
            if (inWindow && !Options.CliTwice)
                Window = SliceInWindow(Main, Scripts, file, Options.Parts);
            else
                (inWindow ? Window : Cli) = SliceAsCli(file, Options.Parts);
        }
        CheckSliced(dir, Options.Parts, Size);
        fs::remove_all(dir);
    }
}

TOptions ParseOptions(int argc, char** argv) {
    TOptions options;
    ParseArguments(
        argc, argv, options,
        [&](int& I) {
            const std::string_view arg = argv[I];
            if (arg == "--parts" && I + 1 < argc)
                options.Parts = std::atoi(argv[++I]);
            else if (options.Source.empty() && !arg.starts_with("-"))
                options.Source = argv[I];
            else
                return false;
            return true;
        },
        [&] { return !options.Source.empty() && options.Parts >= 2 && options.Parts <= 50; },
        "SOURCE [--parts N] [--runs N] [--warmup N] [--cli-twice]");
    return options;
}

} // namespace

int main(int argc, char** argv) {
    PrepareWindowBenchmark();
    TOptions options = ParseOptions(argc, argv);
    options.Source = fs::absolute(options.Source).lexically_normal().string();
    TApplication application(argc, argv);
    NameApplication(application);

    TWindowScripts scripts;
    SetOpenDialogScript(
        [&](const TOpenDialog&) -> std::optional<std::string> { return scripts.File; });
    SetMessageBoxScript([&](const TMessageBoxRequest& Request) {
        scripts.LastBox = TMark();
        scripts.Boxes.push_back(Request.Text);
        return false; // a fresh directory: no question is expected
    });

    std::error_code error;
    const std::uintmax_t size = fs::file_size(options.Source, error);
    if (error) {
        std::cerr << "fileslicer-window-slice: " << options.Source << ": " << error.message()
                  << "\n";
        return 2;
    }
    const fs::path beside = fs::path(options.Source).parent_path();
    QTemporaryDir outputs(ToQt((beside / "fileslicer-window-slice-XXXXXX").string()));
    if (!outputs.isValid()) {
        std::cerr << "fileslicer-window-slice: cannot create a directory in " << beside.string()
                  << ": " << FromQt(outputs.errorString()) << "\n";
        return 2;
    }
    std::printf("%s: %lld bytes into %d parts; platform %s; output in %s\n", options.Source.c_str(),
                static_cast<long long>(size), options.Parts,
                FromQt(QApplication::platformName()).c_str(), FromQt(outputs.path()).c_str());

    TMainForm mainForm;
    MainForm = &mainForm;
    mainForm.show();
    const int status =
        RunPairs("fileslicer-window-slice", options.Warmup, options.Runs,
                 [&](bool WindowFirst, TTiming& Window, TTiming& Cli) {
                     SliceBoth(&mainForm, scripts, options, static_cast<std::int64_t>(size),
                               FromQt(outputs.path()), WindowFirst, Window, Cli);
                 });
    MainForm = nullptr;
    return status;
}
