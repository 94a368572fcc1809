#pragma once
// A run of the command-line companion inside a benchmark, as its command runs it once it has
// taken its input.

#include "Commands.h"
#include "PairedRuns.h"

#include <unistd.h>

#include <stdexcept>
#include <stop_token>
#include <string>

// Runs (Engine.*Start) the way the companion's command of Kind does after Prepare (its standard
// output dropped, as the benchmark script drops it), the disk synced first; the run's timing.
// Raises when the run did not end done (What names it in the error). The caller holds the
// companion's console hooks (TConsoleHooks) around it.
template <class TEngine, class TPrepare>
TTiming TimeCliRun(TRunKind Kind, TEngine& Engine, TPrepare Prepare,
                   TRunResult (TEngine::*Start)(std::stop_token), const std::string& What) {
    const TStandardOutputDropped quiet;
    ::sync();
    const TMark start;
    const int status = RunPrepared(Kind, Engine, Prepare, Start);
    const TMark end;
    if (status != ExitDone)
        throw std::runtime_error("the command-line " + What + " ended with exit status " +
                                 std::to_string(status));
    return Between(start, end);
}
