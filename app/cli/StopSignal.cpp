#include "StopSignal.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t StopFlag = 0;

extern "C" void OnStopSignal(int) {
    StopFlag = 1;
}

} // namespace

void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A file-size limit then fails the write (EFBIG) instead of killing the program, so the
    // engine removes the partial output and the error is reported.
    std::signal(SIGXFSZ, SIG_IGN);
}

bool StopRequested() {
    return StopFlag != 0;
}
