// The window program as the stop-signal test drives it: the application object and the stop
// signals set up as app/main.cpp does, the main window, the splicer dialog opened on the
// project argv[1] and its splice button pressed; every box answered Yes. When the join first
// lets pending events be processed (its locks taken), it writes a byte to the descriptor
// argv[2] and waits for one on the descriptor argv[3]: the test sends its signal meanwhile.
// Exits with the application's status; after a run that no signal stopped, once the dialog
// has closed, with 0.

#include "Application.h"
#include "FSplicerFrm.h"
#include "MainFrm.h"
#include "MessageBox.h"
#include "StopSignals.h"

#include <QPushButton>
#include <QString>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const std::string project = argv[1];
    const int toTest = std::atoi(argv[2]);
    const int fromTest = std::atoi(argv[3]);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TApplication application(argc, argv);
    const TStopSignals stopSignals;
    SetMessageBoxScript([](const TMessageBoxRequest&) { return true; });
    bool held = false;
    TProcessMessagesHook processEvents = SetProcessMessagesHook(nullptr);
    SetProcessMessagesHook([&] {
        if (!std::exchange(held, true))
            HoldTheRun(toTest, fromTest);
        processEvents();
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
