/*
 * Sets up signal handling, the open-file limit and allocation for the whole process; the three
 * functions share no state.
 */
#include "ProcessStart.h"

#include <csignal>
#include <malloc.h>
#include <sys/resource.h>

bool CatchUnlessIgnored(int Signal, void (*Handler)(int), int Flags) {
    struct sigaction previous {};
    // With a null new action this only reads the current one, so an inherited SIG_IGN is seen
    // before anything is replaced.
    if (::sigaction(Signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
        return false;
    struct sigaction action {};
    action.sa_handler = Handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = Flags;
    return ::sigaction(Signal, &action, nullptr) == 0;
}

void RaiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

void KeepLargeBuffersApart() {
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024); // setting it turns off its raising
}
