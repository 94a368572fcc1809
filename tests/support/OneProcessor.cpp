/*
 * Pins the calling thread to the lowest-numbered processor its saved mask allows, then restores
 * that mask; destroy it on the same thread, since pid 0 means the caller.
 */
#include "OneProcessor.h"

#include <stdexcept>

TOneProcessor::TOneProcessor() {
    if (::sched_getaffinity(0, sizeof FSaved, &FSaved) != 0)
        throw std::runtime_error("sched_getaffinity failed");
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &FSaved)) {
            CPU_SET(cpu, &one);
            break;
        }
    if (::sched_setaffinity(0, sizeof one, &one) != 0)
        throw std::runtime_error("sched_setaffinity failed");
}

TOneProcessor::~TOneProcessor() {
    ::sched_setaffinity(0, sizeof FSaved, &FSaved);
}
