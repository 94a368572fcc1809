#include "StopSignal.h"

#include "CliOptions.h"
#include "ProcessStart.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t StopFlag = 0;

extern "C" void OnStopSignal(int Signal) {
    StopFlag = Signal;
}

} // namespace

void InstallStopHandlers() {
    // A closed terminal stops the run like SIGTERM: what it wrote is removed. A signal ignored
    // at start (nohup, a background job of a script) stays ignored.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        CatchUnlessIgnored(signal, OnStopSignal, SA_RESTART);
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
