#pragma once
// Work on a run's parts spread over lanes: threads of their own, one per processor, each
// taking the lowest part no lane has taken yet. A part's SHA-256 runs through it from its
// start to its end on one thread, so the lanes are what lets every processor hash at once.

#include "CopyQueue.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>

// The most lanes a run uses. Eight lanes hash about 10 GB/s, more than a disk or the page cache
// gives a run, and each lane holds a disk buffer: more would only cost memory.
inline constexpr int MostLanes = 8;

// The processors the program may run on, at least 1.
int ProcessorCount();

// How many lanes a run uses: one per processor the program may run on, at most MostLanes.
int LaneCount();

// How many lanes hash Count parts of equal size soonest on Processors processors that share
// the lanes' threads between them: the fewest, from one per processor up to four per processor
// and MostLanes in all, for which the parts' last round keeps every processor busy. Three parts on
// two processors get three lanes (each processor hashes one and a half parts' worth) rather than
// two (one processor alone hashes the third part while the other waits).
int BalancedLaneCount(int Count, int Processors = LaneCount());

// How often the waiting thread hears of the lanes' work: at least every this many bytes.
inline constexpr std::int64_t LaneProgressStep = 16 << 20;

// What a lane's job tells the run, from its own thread.
class TLaneProgress {
public:
    virtual ~TLaneProgress() = default;
    // Count more bytes of the run are done. False when the run is to stop: the job then
    // returns at once.
    virtual bool Advance(std::int64_t Count) = 0;
    // A buffer of at least Size bytes, the lane's own and kept from one part to the next, so
    // that a run of many parts takes one buffer per lane from the system rather than one per
    // part (each a mapping to fault in and to unmap across every processor running the run).
    // Valid until the job returns or asks for a larger one.
    virtual char* Buffer(std::size_t Size) = 0;
    // A copier (CopyQueue.h) of the lane's own, started on first use and kept from one part to
    // the next, as the buffer is: a run of many parts starts a thread per lane rather than one
    // per part, each a stack to map and to unmap across every processor running the run. Every
    // copy a job queues on it is to be waited for or cancelled before the job returns.
    virtual TCopyQueue& Copier() = 0;
};

// Calls Job(Part, Progress) for every Part from 0 to Count - 1, each on one of up to Lanes
// threads of its own, the parts taken in order. The calling thread meanwhile waits and calls
// OnProgress(Done) (when set), Done the bytes the jobs had reported by then: once for each
// LaneProgressStep more they report, once for each part that ends (each with the bytes done
// when it came, so the calls rise), and once when all have ended.
// OnProgress returns false to stop the run: the lanes stop after the block in hand and take no
// further part; so they do as soon as Stop is requested, from any thread. An exception a job
// raises stops the parts after its own (those before it run on), and once every lane has ended
// the exception of the first part that failed is raised again here, as a run through the parts
// in order would meet it; one OnProgress raises stops the run. Returns false when the run was
// stopped (also when the stop came as the last part ended), true when every job ran to its end.
bool RunInLanes(int Count, const std::function<void(int Part, TLaneProgress& Progress)>& Job,
                const std::function<bool(std::int64_t Done)>& OnProgress, std::stop_token Stop = {},
                int Lanes = LaneCount());
