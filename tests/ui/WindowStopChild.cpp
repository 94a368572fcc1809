// The window program as the stop-signal test drives it: the application object and the stop
// signals set up as app/main.cpp does, the main window, the splicer dialog opened on the
// project argv[1] and its splice button pressed; every box answered Yes. When the join first
// reports progress (its locks taken), it writes a byte to the descriptor argv[2] and waits for
// one on the descriptor argv[3]: the test sends its signal meanwhile. With argv[4]
// "stop-expected" the run then waits until the signal has stopped it.
// Exits with the application's status; after a run that no signal stopped, once the dialog
// has closed, with 0.

#include "Application.h"
#include "FSplicerFrm.h"
#include "MainFrm.h"
#include "MessageBox.h"
#include "ProcessStateFrm.h"
#include "StopSignals.h"

#include <QPushButton>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <future>
#include <stop_token>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

// Tells the test that the run holds its locks, and waits until it may go on.
void HoldTheRun(int ToTest, int FromTest) {
    const char held = 'h';
    if (::write(ToTest, &held, 1) != 1)
        std::exit(3);
    char go = 0;
    ssize_t n = 0;
    do
        n = ::read(FromTest, &go, 1);
    while (n < 0 && errno == EINTR); // the signal the test sends arrives here
}

// Holds the run until its stop is requested: the signal the test sent reaches the window
// thread, which stops the run, whichever thread the kernel gave the signal to.
void AwaitStop(std::stop_token Stop) {
    std::promise<void> stopped;
    const std::stop_callback onStop(Stop, [&] { stopped.set_value(); });
    stopped.get_future().wait();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5)
        return 2;
    const std::string project = argv[1];
    const int toTest = std::atoi(argv[2]);
    const int fromTest = std::atoi(argv[3]);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TApplication application(argc, argv);
    const TStopSignals stopSignals;
    SetMessageBoxScript([](const TMessageBoxRequest&) { return true; });
    std::atomic<bool> held = false;
    const bool stopExpected = argc > 4 && std::string(argv[4]) == "stop-expected";
    SetRunProgressProbe([&](int) {
        if (held.exchange(true))
            return;
        HoldTheRun(toTest, fromTest);
        if (stopExpected)
            AwaitStop(ProcessStateForm->StopSource().get_token());
    });

    TMainForm mainForm;
    MainForm = &mainForm;
    mainForm.show();
    QTimer::singleShot(0, &mainForm, [&] {
        QTimer::singleShot(0, [] {
            if (FSplicerForm)
                FSplicerForm->findChild<QPushButton*>(QStringLiteral("BtnSpliceFile"))->click();
        });
        mainForm.OpenFile(project);
        if (!StopSignalArrived())
            QCoreApplication::exit(held ? 0 : 4);
    });
    const int status = application.exec();
    MainForm = nullptr;
    return status;
}
