#pragma once

#include <sched.h>

// While it lives, the calling thread, and the threads it starts, run on one processor only: a
// run then works through its parts in one lane, one part after another.
class TOneProcessor {
public:
    TOneProcessor();
    ~TOneProcessor();
    TOneProcessor(const TOneProcessor&) = delete;
    TOneProcessor& operator=(const TOneProcessor&) = delete;

private:
    cpu_set_t FSaved;
};
