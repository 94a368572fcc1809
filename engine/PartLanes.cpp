#include "PartLanes.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <sched.h>
#include <thread>
#include <utility>
#include <vector>

int ProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int processors = ::sched_getaffinity(0, sizeof set, &set) == 0
                               ? CPU_COUNT(&set)
                               : static_cast<int>(std::thread::hardware_concurrency());
    return std::max(1, processors);
}

int LaneCount() {
    return std::min(ProcessorCount(), MostLanes);
}

int BalancedLaneCount(int Count, int Processors) {
    const int processors = std::clamp(Processors, 1, MostLanes);
    if (Count <= processors)
        return std::max(1, Count);
    // With L lanes shared by the processors, the parts take ceil(Count / L) rounds of L / P
    // parts' time each; the least L of the least such product is the answer.
    int best = processors;
    std::int64_t bestTime = std::int64_t{(Count + processors - 1) / processors} * processors;
    for (int lanes = processors + 1; lanes <= std::min({Count, 4 * processors, MostLanes});
         ++lanes) {
        const std::int64_t time = std::int64_t{(Count + lanes - 1) / lanes} * lanes;
        if (time < bestTime) {
            best = lanes;
            bestTime = time;
        }
    }
    return best;
}

namespace {

// The state the lanes and the waiting thread share. A failure of part P stops the parts after
// P only: the parts before it run on, so that the failure raised is that of the first failing
// part, as a run through the parts in order would meet it.
class TLaneRun {
public:
    TLaneRun(int Count, std::stop_token Stop)
        : FCount(Count)
        , FStopToken(std::move(Stop)) {}

    // Count more bytes of part Part are done; false when the part is to stop.
    bool Advance(int Part, std::int64_t Count) {
        const std::int64_t before = FDone.fetch_add(Count);
        if ((before + Count) / LaneProgressStep != before / LaneProgressStep)
            Notify();
        return !Stopped(Part);
    }
    // The next part for a lane, or -1 when none is left or the run stops.
    int Take() {
        const int part = FNext.fetch_add(1);
        return part < FCount && !Stopped(part) ? part : -1;
    }
    // News for the waiting thread: the bytes done as they stand now. Taken under the lock, so
    // the news come rising, each with what was done when it came.
    void Notify() {
        std::lock_guard lock(FMutex);
        FNews.push_back(FDone.load());
        FChanged.notify_all();
    }
    void LaneEnded() {
        std::lock_guard lock(FMutex);
        ++FLanesEnded;
        FNews.push_back(FDone.load());
        FChanged.notify_all();
    }
    // Part (FCount for the waiting thread) failed with Failure.
    void Fail(int Part, std::exception_ptr Failure) {
        std::lock_guard lock(FMutex);
        if (Part < FFailedPart.load()) {
            FFailedPart.store(Part);
            FFailure = Failure;
        }
    }
    void Stop() { FStop.store(true); }
    bool StopRequested() const { return FStopToken.stop_requested(); }

    // Waits for news; returns the bytes done at each piece of news since the last call (none
    // once every one of the Lanes lanes has ended and nothing is new).
    std::vector<std::int64_t> WaitForNews(int Lanes) {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [&] { return !FNews.empty() || FLanesEnded == Lanes; });
        return std::exchange(FNews, {});
    }
    std::int64_t Done() const { return FDone.load(); }
    void RaiseFailure() {
        std::lock_guard lock(FMutex);
        if (FFailure)
            std::rethrow_exception(FFailure);
    }

private:
    bool Stopped(int Part) const {
        return FStop.load() || FStopToken.stop_requested() || Part > FFailedPart.load();
    }

    const int FCount;
    const std::stop_token FStopToken;
    std::atomic<int> FNext{0};
    std::atomic<std::int64_t> FDone{0};
    std::atomic<bool> FStop{false};
    std::atomic<int> FFailedPart{INT_MAX};
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<std::int64_t> FNews; // under FMutex, as the rest below
    int FLanesEnded = 0;
    std::exception_ptr FFailure;
};

// What one lane's job reports: its bytes, for the part in hand.
class TLane final : public TLaneProgress {
public:
    explicit TLane(TLaneRun& Run)
        : FRun(Run) {}
    bool Advance(std::int64_t Count) override { return FRun.Advance(FPart, Count); }
    char* Buffer(std::size_t Size) override {
        if (Size > FBufferSize) {
            FBuffer = std::make_unique_for_overwrite<char[]>(Size);
            FBufferSize = Size;
        }
        return FBuffer.get();
    }
    TCopyQueue& Copier() override {
        if (!FCopier)
            FCopier = std::make_unique<TCopyQueue>();
        return *FCopier;
    }

    void Run(const std::function<void(int Part, TLaneProgress& Progress)>& Job) {
        for (FPart = FRun.Take(); FPart >= 0; FPart = FRun.Take()) {
            try {
                Job(FPart, *this);
            } catch (...) {
                FRun.Fail(FPart, std::current_exception());
            }
            FRun.Notify(); // a report per part
        }
        FRun.LaneEnded();
    }

private:
    TLaneRun& FRun;
    int FPart = -1;
    std::unique_ptr<char[]> FBuffer;
    std::size_t FBufferSize = 0;
    std::unique_ptr<TCopyQueue> FCopier;
};

// Stops and joins the lanes on every path out of RunInLanes.
class TLaneThreads {
public:
    explicit TLaneThreads(TLaneRun& Run)
        : FRun(Run) {}
    ~TLaneThreads() {
        FRun.Stop();
        for (std::thread& thread : FThreads)
            thread.join();
    }
    TLaneThreads(const TLaneThreads&) = delete;
    TLaneThreads& operator=(const TLaneThreads&) = delete;

    void Start(const std::function<void(int Part, TLaneProgress& Progress)>& Job) {
        FThreads.emplace_back([this, &Job] { TLane(FRun).Run(Job); });
    }
    int Started() const { return static_cast<int>(FThreads.size()); }

private:
    TLaneRun& FRun;
    std::vector<std::thread> FThreads;
};

} // namespace

bool RunInLanes(int Count, const std::function<void(int Part, TLaneProgress& Progress)>& Job,
                const std::function<bool(std::int64_t Done)>& OnProgress, std::stop_token Stop,
                int Lanes) {
    TLaneRun run(Count, Stop);
    bool asked = false; // OnProgress asked to stop
    const auto report = [&](std::int64_t Done) {
        if (!asked && !run.StopRequested() && OnProgress && !OnProgress(Done)) {
            asked = true;
            run.Stop();
        }
    };
    {
        // The waiting thread hears of a stop at once.
        const std::stop_callback wake(Stop, [&run] { run.Notify(); });
        TLaneThreads threads(run);
        for (int i = 0; i < std::min(Count, std::max(Lanes, 1)); ++i)
            threads.Start(Job);
        try {
            const int lanes = threads.Started();
            for (std::vector<std::int64_t> news = lanes > 0 ? run.WaitForNews(lanes)
                                                            : std::vector<std::int64_t>{};
                 !news.empty(); news = run.WaitForNews(lanes))
                for (const std::int64_t done : news)
                    report(done);
            report(run.Done()); // the end
        } catch (...) {
            run.Fail(Count, std::current_exception());
        }
    }
    run.RaiseFailure();
    return !asked && !run.StopRequested();
}
