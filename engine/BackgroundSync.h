#pragma once
// Sending a run's outputs to the disk on a thread of its own, so that the threads that copy
// never wait for the disk.
//
// The copying threads tell the syncer which bytes they wrote to each output; the syncer's
// threads start the disk writes of every few megabytes written at one place and force each output
// to the disk (fdatasync) every SyncStep bytes, one forcing of an output at a time while it is
// written, and once it is complete. Several threads force several outputs at once, so that the file
// system can commit them together: the disk writes of a complete output start at once, but its
// forcing waits until complete outputs holding HeldSyncStep bytes, or MostThreads of them, are
// waiting (or until Wait), and then all of theirs are asked for at once, on up to MostThreads
// threads, so that many small outputs share a few of the file system's commits instead of one
// each. When the copy is done, Wait returns once every output is on the disk, so that the run's
// final flush before naming the outputs finds little or nothing left to write. A failure of the
// disk is kept and raised by Wait (naming the output); the system reports a write error to one
// caller only, and the syncer's calls are among them.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

class TBackgroundSync {
public:
    // How many bytes of an output may wait in the page cache before the syncer's thread starts
    // their disk writes, and before it forces the output to the disk. Forcing every 16 MiB
    // keeps the file system's commits small when many outputs grow side by side (a slice with
    // recovery files writes every part at once): with 64 MiB, a run of ten such outputs ended
    // waiting a third of its time for the disk.
    static constexpr std::int64_t WritebackStep = 8 << 20;
    static constexpr std::int64_t SyncStep = 16 << 20;
    // How many bytes complete outputs whose forcing is held back may hold before it is asked for.
    static constexpr std::int64_t HeldSyncStep = 64 << 20;
    static constexpr int Threads = 4;
    static constexpr int MostThreads = 32;

    TBackgroundSync();
    // Drops what waits to be done, lets a call already made end, and joins the thread: after
    // a stop no new call reaches the disk.
    ~TBackgroundSync();
    TBackgroundSync(const TBackgroundSync&) = delete;
    TBackgroundSync& operator=(const TBackgroundSync&) = delete;

    // Watches the file open as Fd (named Path in errors), which must stay open while the
    // syncer lives; returns its number for Written and Completed. Any thread.
    int Add(int Fd, std::string Path);
    // Count more bytes were written to output Output at Offset. Any thread; never waits for
    // the disk. The disk writes asked for are of the bytes written: where several writers fill
    // an output at places of their own, each place's run of bytes is started as it grows.
    void Written(int Output, std::int64_t Offset, std::int64_t Count);
    // Output is complete: its disk writes start at once, its forcing follows with other complete
    // outputs' (or at Wait). Any thread; never waits.
    void Completed(int Output);
    // Returns true once every output is on the disk as far as it was written (each has been
    // forced there since its last Written), having raised EInOutError, naming the output, when
    // a disk write or a forcing failed. Returns false, without waiting longer, as soon as Stop
    // is requested.
    bool Wait(std::stop_token Stop = {});
    // True once a disk write or a forcing failed: the run may stop early; Wait raises it.
    bool Failed() const;
    // True when every byte reported written to Output has been forced to the disk since, and
    // nothing failed: the output needs no further forcing.
    bool OnDisk(int Output) const;

private:
    // Bytes [From, End) of an output, written and their disk writes not yet asked for.
    struct TRun {
        std::int64_t From = 0;
        std::int64_t End = 0;
    };
    // The most runs an output keeps apart: one per writer filling it at a place of its own.
    static constexpr std::size_t MostRuns = 16;
    struct TOutput {
        int Fd = -1;
        std::string Path;
        std::vector<TRun> Unstarted; // the bytes written whose disk writes wait to be asked for
        std::int64_t Written = 0;    // bytes the writers reported
        std::int64_t SyncAsked = 0;  // bytes a queued or done fdatasync covers
        std::int64_t Synced = 0;     // bytes a successful fdatasync covers
        int Forcings = 0;            // fdatasync jobs queued or running
    };
    struct TJob {
        int Output = 0;
        bool Force = false; // fdatasync, else start the writes of [From, From + Count)
        std::int64_t From = 0;
        std::int64_t Count = 0;
    };

    // Starts one more thread when more jobs wait than threads are free. FMutex held.
    void AddThreadIfBehind();
    // Adds [Offset, Offset + Count) to Output's unstarted runs, starting a run's disk writes
    // once it holds WritebackStep bytes. FMutex held.
    void AddToRuns(int Output, std::int64_t Offset, std::int64_t Count);
    // Starts the disk writes of every unstarted run of Output. FMutex held.
    void StartRuns(int Output);
    // Queues a forcing of Output covering what was written so far. FMutex held.
    void QueueForcing(int Output);
    // Under FMutex: queues the start of the disk writes of [From, From + Count) of Output ahead
    // of every forcing waiting, behind the other starts.
    void QueueStart(int Output, std::int64_t From, std::int64_t Count);
    // Queues the forcings of the complete outputs held back. FMutex held.
    void ReleaseHeld();
    // Wakes as many of the threads as Jobs new jobs need. FMutex not held.
    void WakeFor(std::size_t Jobs);
    void Run();
    // Does Job; true when it was a forcing that succeeded.
    bool Do(const TJob& Job, int Fd, const std::string& Path);
    void Fail(const std::string& Path, int Error);

    mutable std::mutex FMutex;
    std::condition_variable FWork;     // the syncer's threads wait here for jobs
    std::condition_variable_any FIdle; // Wait waits here for every job to be done
    std::deque<TOutput> FOutputs;      // a deque: Add never moves an output another thread reads
    std::deque<TJob> FJobs;
    std::vector<int> FHeld;      // complete outputs whose forcing is held back
    std::int64_t FHeldBytes = 0; // what their forcings will cover
    int FBusy = 0;               // threads in a call
    bool FStop = false;
    std::exception_ptr FFailure;
    std::vector<std::thread> FThreads; // last: started once everything above exists; grows
                                       // under FMutex until FStop
};
