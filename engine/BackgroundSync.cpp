#include "BackgroundSync.h"

#include "Errors.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

TBackgroundSync::TBackgroundSync() {
    for (int i = 0; i < Threads; ++i)
        FThreads.emplace_back([this] { Run(); });
}

TBackgroundSync::~TBackgroundSync() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(FMutex);
        FStop = true;
        FJobs.clear();
        threads.swap(FThreads);
    }
    FWork.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

void TBackgroundSync::AddThreadIfBehind() {
    const auto threads = static_cast<int>(FThreads.size());
    if (FStop || threads >= MostThreads || static_cast<int>(FJobs.size()) <= threads - FBusy)
        return;
    try {
        FThreads.emplace_back([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread to be had: the threads there are do the jobs.
    }
}

int TBackgroundSync::Add(int Fd, std::string Path) {
    std::lock_guard lock(FMutex);
    TOutput& output = FOutputs.emplace_back();
    output.Fd = Fd;
    output.Path = std::move(Path);
    return static_cast<int>(FOutputs.size()) - 1;
}

void TBackgroundSync::Written(int Output, std::int64_t Offset, std::int64_t Count) {
    std::size_t added = 0;
    {
        std::lock_guard lock(FMutex);
        const std::size_t before = FJobs.size();
        TOutput& output = FOutputs[static_cast<std::size_t>(Output)];
        output.Written += Count;
        AddToRuns(Output, Offset, Count);
        // One forcing of an output at a time while it is written: the next covers what came
        // meanwhile, where forcings queued behind one another only waited on each other.
        if (output.Written - output.SyncAsked >= SyncStep && output.Forcings == 0)
            QueueForcing(Output);
        added = FJobs.size() - before;
    }
    WakeFor(added);
}

void TBackgroundSync::Completed(int Output) {
    std::size_t added = 0;
    {
        std::lock_guard lock(FMutex);
        const std::size_t before = FJobs.size();
        TOutput& output = FOutputs[static_cast<std::size_t>(Output)];
        StartRuns(Output);
        FHeldBytes += output.Written - output.SyncAsked;
        output.SyncAsked = output.Written;
        FHeld.push_back(Output);
        if (FHeldBytes >= HeldSyncStep || static_cast<int>(FHeld.size()) >= MostThreads)
            ReleaseHeld();
        added = FJobs.size() - before;
    }
    WakeFor(added);
}

void TBackgroundSync::WakeFor(std::size_t Jobs) {
    // Each job wakes one thread: waking every idle thread for one job (and there may be
    // MostThreads of them) cost a run of many small outputs more than its copying.
    if (Jobs == 1)
        FWork.notify_one();
    else if (Jobs > 1)
        FWork.notify_all();
}

void TBackgroundSync::AddToRuns(int Output, std::int64_t Offset, std::int64_t Count) {
    std::vector<TRun>& runs = FOutputs[static_cast<std::size_t>(Output)].Unstarted;
    auto run =
        std::find_if(runs.begin(), runs.end(), [&](const TRun& Run) { return Run.End == Offset; });
    if (run == runs.end()) {
        // A writer that moved on leaves its run empty; an output written at more places than
        // it keeps runs for has its oldest run started early.
        std::erase_if(runs, [](const TRun& Run) { return Run.From == Run.End; });
        if (runs.size() >= MostRuns) {
            QueueStart(Output, runs.front().From, runs.front().End - runs.front().From);
            runs.erase(runs.begin());
        }
        run = runs.insert(runs.end(), TRun{Offset, Offset});
    }
    run->End += Count;
    if (run->End - run->From >= WritebackStep) {
        QueueStart(Output, run->From, run->End - run->From);
        run->From = run->End; // kept, for the writer's next bytes to extend
    }
}

void TBackgroundSync::StartRuns(int Output) {
    std::vector<TRun>& runs = FOutputs[static_cast<std::size_t>(Output)].Unstarted;
    for (const TRun& run : runs)
        if (run.End > run.From)
            QueueStart(Output, run.From, run.End - run.From);
    runs.clear();
}

// A forcing waits for the disk; a start does not, and the disk writes it asks for are what the
// forcings behind it wait for, so a start never waits behind a forcing for a thread.
void TBackgroundSync::QueueStart(int Output, std::int64_t From, std::int64_t Count) {
    const auto firstForcing =
        std::find_if(FJobs.begin(), FJobs.end(), [](const TJob& Job) { return Job.Force; });
    FJobs.insert(firstForcing, TJob{Output, false, From, Count});
}

void TBackgroundSync::QueueForcing(int Output) {
    TOutput& output = FOutputs[static_cast<std::size_t>(Output)];
    output.SyncAsked = output.Written;
    ++output.Forcings;
    FJobs.push_back(TJob{Output, true});
    AddThreadIfBehind();
}

void TBackgroundSync::ReleaseHeld() {
    for (const int output : FHeld)
        QueueForcing(output);
    FHeld.clear();
    FHeldBytes = 0;
}

bool TBackgroundSync::Wait(std::stop_token Stop) {
    std::unique_lock lock(FMutex);
    // Whatever was written since an output's last forcing is forced now.
    ReleaseHeld();
    for (std::size_t i = 0; i < FOutputs.size(); ++i)
        if (FOutputs[i].SyncAsked < FOutputs[i].Written) {
            FOutputs[i].Unstarted.clear(); // the forcing writes them
            QueueForcing(static_cast<int>(i));
        }
    FWork.notify_all();
    if (!FIdle.wait(lock, Stop, [this] { return FJobs.empty() && FBusy == 0; }))
        return false;
    if (FFailure)
        std::rethrow_exception(FFailure);
    return true;
}

bool TBackgroundSync::Failed() const {
    std::lock_guard lock(FMutex);
    return FFailure != nullptr;
}

bool TBackgroundSync::OnDisk(int Output) const {
    std::lock_guard lock(FMutex);
    const TOutput& output = FOutputs[static_cast<std::size_t>(Output)];
    return !FFailure && output.Synced == output.Written;
}

void TBackgroundSync::Run() {
    std::unique_lock lock(FMutex);
    for (;;) {
        FWork.wait(lock, [this] { return !FJobs.empty() || FStop; });
        if (FStop)
            return;
        const TJob job = FJobs.front();
        FJobs.pop_front();
        // An output's descriptor and path never change once added.
        TOutput& output = FOutputs[static_cast<std::size_t>(job.Output)];
        const int fd = output.Fd;
        const std::string& path = output.Path;
        const std::int64_t covered = output.Written; // what a forcing begun now covers
        ++FBusy;
        lock.unlock();
        const bool synced = Do(job, fd, path);
        lock.lock();
        if (synced)
            output.Synced = std::max(output.Synced, covered);
        if (job.Force)
            --output.Forcings;
        --FBusy;
        if (FJobs.empty() && FBusy == 0) // only Wait waits for this
            FIdle.notify_all();
    }
}

bool TBackgroundSync::Do(const TJob& Job, int Fd, const std::string& Path) {
    if (Failed())
        return false; // the run fails anyway; the disk is spared the rest
    if (!Job.Force) {
        if (::sync_file_range(Fd, Job.From, Job.Count, SYNC_FILE_RANGE_WRITE) == 0)
            return false;
        const int error = errno;
        // Where the call is not supported the forcing alone sends the bytes to the disk.
        if (error != EINVAL && error != ENOSYS && error != ESPIPE && error != EOPNOTSUPP &&
            error != EINTR)
            Fail(Path, error);
        return false;
    }
    int result;
    do
        result = ::fdatasync(Fd);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return true;
    Fail(Path, errno);
    return false;
}

void TBackgroundSync::Fail(const std::string& Path, int Error) {
    const std::exception_ptr failure = std::make_exception_ptr(EInOutError(Path, Error));
    std::lock_guard lock(FMutex);
    if (!FFailure)
        FFailure = failure;
}
