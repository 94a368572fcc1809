#include "StopSignal.h"

#include "CliOptions.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t StopFlag = 0;

extern "C" void OnStopSignal(int Signal) {
    StopFlag = Signal;
}

} // namespace

void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed terminal stops the run like SIGTERM: what it wrote is removed.
    sigaction(SIGHUP, &action, nullptr);
    // A file-size limit then fails the write (EFBIG) instead of killing the program, so the
    // engine removes the partial output and the error is reported.
    std::signal(SIGXFSZ, SIG_IGN);
}

bool StopRequested() {
    return StopFlag != 0;
}

int StoppedExitStatus() {
    return StopFlag == SIGHUP ? ExitHangUp : ExitStopped;
}
