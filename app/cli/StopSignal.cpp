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
}

bool StopRequested() {
    return StopFlag != 0;
}
