// Memory of the window program over many dialog openings in one session.
//
// Builds the program's own main window inside its own application object, then, round after
// round, opens the slicer dialog from the main window's button, chooses a file, slices it
// into three parts (replacing the last round's project) and lets the dialog close, as a user
// would; with --all each round also joins the project in the splicer dialog and deletes it in
// the project-deletion dialog. File dialogs and message boxes are answered by the toolkit's
// scripts (every question gets "Да"); with --real-dialogs the real Qt file dialogs and message
// boxes open and are answered as soon as they are up. No window manager is needed: run it on
// the offscreen platform (the default here) or under Xvfb.
//
// After every round it prints the resident set (VmRSS), its peak so far (VmHWM), the bytes
// the allocator has handed out and not got back (heap in use) and the number of live widgets,
// and at the end compares the round after the warm-up with the last one.
//
// Usage: fileslicer-window-memory [--rounds N] [--warmup N] [--size BYTES] [--all]
//                                 [--real-dialogs]
// Exit status 0 when heap in use and live widgets are flat after the warm-up, 1 when they
// grow, 2 when a round fails. Not a test: CI never runs it.

#include "Application.h"
#include "FileDialogs.h"
#include "MainFrm.h"
#include "MessageBox.h"
#include "ProcessStart.h"
#include "Text.h"
#include "WindowDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int FlatKiBPerRound = 16;

struct TOptions {
    int Rounds = 20;
    int Warmup = 3;
    std::int64_t Size = 4 << 20;
    bool AllDialogs = false;
    bool RealDialogs = false;
};

struct TSample {
    std::int64_t RssKiB = 0;
    std::int64_t PeakKiB = 0;
    std::int64_t HeapKiB = 0;
    int Widgets = 0;
};

// A "Name: value kB" line of /proc/self/status.
std::int64_t StatusKiB(const std::string& Name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(Name + ":", 0) == 0)
            return std::strtoll(line.c_str() + Name.size() + 1, nullptr, 10);
    return -1;
}

TSample Measure() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const struct mallinfo2 heap = mallinfo2();
    return {StatusKiB("VmRSS"), StatusKiB("VmHWM"),
            std::int64_t((heap.uordblks + heap.hblkhd) / 1024),
            int(QApplication::allWidgets().size())};
}

TOptions ParseOptions(int argc, char** argv) {
    TOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--rounds" && hasValue)
            options.Rounds = std::atoi(argv[++i]);
        else if (arg == "--warmup" && hasValue)
            options.Warmup = std::atoi(argv[++i]);
        else if (arg == "--size" && hasValue)
            options.Size = std::strtoll(argv[++i], nullptr, 10);
        else if (arg == "--all")
            options.AllDialogs = true;
        else if (arg == "--real-dialogs")
            options.RealDialogs = true;
        else {
            std::cerr << "usage: " << argv[0]
                      << " [--rounds N] [--warmup N] [--size BYTES] [--all] [--real-dialogs]\n";
            std::exit(2);
        }
    }
    if (options.Rounds < 2 || options.Warmup < 1 || options.Warmup >= options.Rounds ||
        options.Size < 0) {
        std::cerr << argv[0] << ": need 1 <= warmup < rounds and a size >= 0\n";
        std::exit(2);
    }
    return options;
}

void WriteSource(const std::string& Path, std::int64_t Size) {
    std::ofstream out(Path, std::ios::binary);
    std::vector<char> block(1 << 16);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = char(i * 7 + i / 251);
    for (std::int64_t left = Size; left > 0; left -= std::int64_t(block.size()))
        out.write(block.data(), std::streamsize(std::min<std::int64_t>(left, block.size())));
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::setlocale(LC_ALL, "");
    KeepLargeBuffersApart(); // as both programs do
    const TOptions options = ParseOptions(argc, argv);
    TApplication application(argc, argv);
    application.SetTitle(QStringLiteral("Tovrin File Slicer"));

    QTemporaryDir dir;
    const std::string folder = FromQt(dir.path());
    const std::string source = folder + "/data.bin";
    const std::string project = folder + "/dataBin.spr";
    WriteSource(source, options.Size);
    QDir().mkpath(ToQt(folder + "/out"));
    std::vector<std::string> files;
    std::vector<std::string> boxes;
    const auto nextFile = [&files]() -> std::optional<std::string> {
        if (files.empty())
            return std::nullopt;
        std::string file = files.front();
        files.erase(files.begin());
        return file;
    };
    QTimer answerer; // answers the real dialogs: runs inside every modal loop
    if (options.RealDialogs) {
        answerer.setInterval(0);
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible()) {
                boxes.push_back(FromQt(box->text()));
                QAbstractButton* yes = box->button(QMessageBox::Yes);
                (yes ? yes : box->button(QMessageBox::Ok))->click();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal);
                       dialog && dialog->isVisible()) {
                const std::optional<std::string> file =
                    dialog->fileMode() == QFileDialog::Directory ? folder + "/out" : nextFile();
                if (!file) {
                    dialog->reject();
                    return;
                }
                dialog->selectFile(ToQt(*file));
                static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, as Open does
            }
        });
        answerer.start();
    } else {
        SetOpenDialogScript([&](const TOpenDialog&) { return nextFile(); });
        SetSelectDirectoryScript(
            [&](const std::string&) -> std::optional<std::string> { return folder + "/out"; });
        SetMessageBoxScript([&](const TMessageBoxRequest& Request) {
            boxes.push_back(Request.Text);
            return true;
        });
    }

    TMainForm mainForm;
    MainForm = &mainForm;
    mainForm.show();

    std::printf("round  rss KiB  peak KiB  heap KiB  widgets\n");
    std::vector<TSample> samples{Measure()};
    std::printf("%5s %8lld %9lld %9lld %8d\n", "start", (long long)samples[0].RssKiB,
                (long long)samples[0].PeakKiB, (long long)samples[0].HeapKiB, samples[0].Widgets);
    bool allRan = true;
    for (int round = 1; round <= options.Rounds; ++round) {
        boxes.clear();
        QFile::remove(ToQt(folder + "/out/data.bin")); // the last round's join
        allRan &= OpenDialog(&mainForm, "BtnShowSliceFrm", [&](QWidget* Dialog) {
            files = {source};
            Click(Dialog, "BtnBrowseFile");
            Click(Dialog, "BtnSliceFile");
        });
        if (options.AllDialogs) {
            allRan &= OpenDialog(&mainForm, "BtnShowSpliceFrm", [&](QWidget* Dialog) {
                files = {project};
                Click(Dialog, "BtnBrowsePFName");
                Click(Dialog, "BtnBrowseDir");
                Click(Dialog, "BtnSpliceFile");
            });
            allRan &= OpenDialog(&mainForm, "BtnShowDelPrjFrm", [&](QWidget* Dialog) {
                files = {project};
                Click(Dialog, "BtnBrowsePFName");
                Click(Dialog, "BtnDeletePrj");
            });
        }
        std::vector<std::string> expected{"Разделение файла успешно завершено"};
        if (options.AllDialogs) {
            expected.push_back("Склеивание файла успешно завершено");
            expected.push_back("Проект " + project + " успешно удалён");
        }
        if (round > 1 && !options.AllDialogs) // the question about last round's project
            expected.insert(expected.begin(),
                            "Проект " + project + " уже существует. Заменить его?");
        if (boxes != expected) {
            std::fprintf(stderr, "round %d did not go as planned:\n", round);
            for (const std::string& box : boxes)
                std::fprintf(stderr, "  %s\n", box.c_str());
            return 2;
        }
        const TSample s = Measure();
        samples.push_back(s);
        std::printf("%5d %8lld %9lld %9lld %8d\n", round, (long long)s.RssKiB, (long long)s.PeakKiB,
                    (long long)s.HeapKiB, s.Widgets);
    }
    if (!allRan) {
        std::fprintf(stderr, "a dialog did not open modally\n");
        return 2;
    }

    const TSample& base = samples[std::size_t(options.Warmup)];
    const TSample& last = samples.back();
    const int counted = options.Rounds - options.Warmup;
    std::printf("after round %d -> after round %d (%d rounds): rss %+lld KiB, peak %+lld KiB, "
                "heap in use %+lld KiB (%+.1f KiB a round), widgets %+d\n",
                options.Warmup, options.Rounds, counted, (long long)(last.RssKiB - base.RssKiB),
                (long long)(last.PeakKiB - base.PeakKiB), (long long)(last.HeapKiB - base.HeapKiB),
                double(last.HeapKiB - base.HeapKiB) / counted, last.Widgets - base.Widgets);
    MainForm = nullptr;
    // Flat: no widget left behind, and the heap grows by less than FlatKiBPerRound a round.
    // What stays is Qt's: Qt 6.4 keeps the name of every picture its style has cached, also
    // after the picture is dropped (a few hundred bytes each, some tens a round); the real
    // file dialogs add a few KiB a round. Pictures kept past their dialog cost 90 to 380 KiB
    // a round.
    const bool flat = last.Widgets == base.Widgets &&
                      last.HeapKiB - base.HeapKiB <= std::int64_t(FlatKiBPerRound) * counted;
    std::printf("%s\n", flat ? "flat" : "GROWS");
    return flat ? 0 : 1;
}
