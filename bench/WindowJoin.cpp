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
// Under perf record, `perf report --sort comm` splits the processor time by side: every thread
// of the window's runs is named join-window, of the companion's join-cli, and the main thread
// between runs untimed.

#include "Application.h"
#include "CliRun.h"
#include "Commands.h"
#include "ConsoleIO.h"
#include "FileDialogs.h"
#include "FileSplicer.h"
#include "MainFrm.h"
#include "MessageBox.h"
#include "PairedRuns.h"
#include "RunMessages.h"
#include "SpliceRun.h"
#include "Text.h"
#include "UserHooks.h"
#include "WindowDriver.h"

#include <QString>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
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
    std::string Project;
};

// The answers the window program gets from its scripted dialogs, and the boxes it showed.
struct TWindowScripts {
    std::string Project;
    std::string Directory;
    std::vector<std::string> Boxes;
    TMark LastBox; // when the last box came up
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
    return TimeCliRun(TRunKind::Splice, splicer, PrepareSpliceRun, &TFileSplicer::SpliceFile,
                      "join");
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

TOptions ParseOptions(int argc, char** argv) {
    TOptions options;
    ParseArguments(
        argc, argv, options,
        [&](int& I) {
            if (!options.Project.empty() || std::string_view(argv[I]).starts_with("-"))
                return false;
            options.Project = argv[I];
            return true;
        },
        [&] { return !options.Project.empty(); },
        "PROJECT.spr [--runs N] [--warmup N] [--cli-twice]");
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
        {
            const TThreadsNamed named(inWindow ? "join-window" : "join-cli");
            if (inWindow && CliTwice)
                Window = JoinAsCli(Project.ProjectFileName(), dir);
            else if (inWindow)
                Window = JoinInWindow(Main, Scripts, dir);
            else
                Cli = JoinAsCli(Project.ProjectFileName(), dir);
        }
        CheckJoinedSize(dir + "/" + Project.FileName(), Project.FileSize());
        fs::remove_all(dir);
    }
}

} // namespace

int main(int argc, char** argv) {
    PrepareWindowBenchmark();
    const TOptions options = ParseOptions(argc, argv);
    TApplication application(argc, argv);
    NameApplication(application);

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

    const int status = RunPairs("fileslicer-window-join", options.Warmup, options.Runs,
                                [&](bool WindowFirst, TTiming& Window, TTiming& Cli) {
                                    JoinBoth(&mainForm, scripts, project, FromQt(outputs.path()),
                                             WindowFirst, options.CliTwice, Window, Cli);
                                });
    MainForm = nullptr;
    return status;
}
