/*
 * Spreads the SHA-256 of several streams over worker threads, so that the thread supplying the
 * bytes goes on while they are hashed. Each lane owns a fixed set of buffers that circulate: Take
 * lends a free one, Give queues it filled, the lane's thread hashes it and puts it back among the
 * free ones. One mutex and one condition variable per lane guard that cycle. Finish comes after
 * the last block of every stream, as it drains the lanes before it reads the digests.
 */
#include "HashLanes.h"

#include "Sha256.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <deque>

namespace {

// A lane holds this many blocks: one being hashed, the others filled meanwhile.
constexpr int LaneDepth = 2;

} // namespace

// One hashing thread, its queue of blocks and the streams it hashes.
class THashLanes::TLane {
public:
    TLane(int Streams, std::size_t BlockSize)
        : FHashes(static_cast<std::size_t>(Streams)) {
        // These buffers are all the lane ever has, so a caller that gets ahead waits in Take
        // instead of using more memory.
        for (int n = 0; n < LaneDepth; ++n)
            FFree.push_back(std::make_unique_for_overwrite<unsigned char[]>(BlockSize));
        FThread = std::jthread([this](std::stop_token Stop) { Run(Stop); });
    }
    ~TLane() {
        FThread.request_stop();
        // Taking the mutex after the stop request means a thread that has just found nothing to do
        // is already waiting when the notification comes, and cannot miss it.
        std::lock_guard lock(FMutex);
        FChanged.notify_all();
    }

    std::unique_ptr<unsigned char[]> Take() {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [this] { return !FFree.empty(); });
        std::unique_ptr<unsigned char[]> buffer = std::move(FFree.back());
        FFree.pop_back();
        return buffer;
    }
    void Give(int Stream, std::unique_ptr<unsigned char[]> Buffer, std::size_t Length) {
        std::lock_guard lock(FMutex);
        FFull.push_back(TBlock{Stream, Length, std::move(Buffer)});
        FChanged.notify_all();
    }

    // Waits until the queue is hashed.
    void Drain() {
        std::unique_lock lock(FMutex);
        // An empty queue is not enough: the block last taken off it may still be in hashing, which
        // FBusy tells.
        FChanged.wait(lock, [this] { return FFull.empty() && !FBusy; });
    }
    std::string Digest(int Stream) { return FHashes[static_cast<std::size_t>(Stream)].Final(); }

private:
    struct TBlock {
        int Stream = 0;
        std::size_t Length = 0;
        std::unique_ptr<unsigned char[]> Data;
    };

    void Run(std::stop_token Stop) {
        std::unique_lock lock(FMutex);
        for (;;) {
            FChanged.wait(lock, [&] { return !FFull.empty() || Stop.stop_requested(); });
            if (Stop.stop_requested())
                return;
            TBlock block = std::move(FFull.front());
            FFull.pop_front();
            FBusy = true;
            // Hashing runs unlocked so that Take and Give can go on meanwhile; Digest reads the
            // hashes only after Drain has seen this thread idle.
            lock.unlock();
            FHashes[static_cast<std::size_t>(block.Stream)].Update(block.Data.get(), block.Length);
            lock.lock();
            FBusy = false;
            FFree.push_back(std::move(block.Data));
            FChanged.notify_all();
        }
    }

    std::vector<TSha256> FHashes; // indexed by stream; only this lane's streams are fed
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<TBlock> FFull;
    std::vector<std::unique_ptr<unsigned char[]>> FFree;
    bool FBusy = false;
    std::jthread FThread; // last: started once everything above exists, stopped first
};

THashLanes::THashLanes(int Streams, std::size_t BlockSize, int Lanes)
    : FStreams(Streams)
    , FBlockSize(BlockSize) {
    // With 3 streams and 8 lanes asked for, 3 are made; with no streams one is still made, so that
    // Lane never divides by zero.
    const int lanes = std::clamp(Lanes, 1, std::max(1, Streams));
    for (int n = 0; n < lanes; ++n)
        FLanes.push_back(std::make_unique<TLane>(Streams, BlockSize));
}

THashLanes::~THashLanes() = default;

void THashLanes::Update(int Stream, const void* Data, std::size_t Length) {
    assert(Stream >= 0 && Stream < FStreams);
    const auto* bytes = static_cast<const unsigned char*>(Data);
    // 10 bytes with a block size of 4 go in as 4, 4 and 2; a Length of 0 still sends one empty
    // block through the lane.
    do {
        const std::size_t count = std::min(Length, FBlockSize);
        std::unique_ptr<unsigned char[]> buffer = Take(Stream);
        std::memcpy(buffer.get(), bytes, count);
        Give(Stream, std::move(buffer), count);
        bytes += count;
        Length -= count;
    } while (Length > 0);
}

std::unique_ptr<unsigned char[]> THashLanes::Take(int Stream) {
    assert(Stream >= 0 && Stream < FStreams);
    return Lane(Stream).Take();
}

void THashLanes::Give(int Stream, std::unique_ptr<unsigned char[]> Buffer, std::size_t Length) {
    assert(Stream >= 0 && Stream < FStreams && Length <= FBlockSize);
    Lane(Stream).Give(Stream, std::move(Buffer), Length);
}

THashLanes::TLane& THashLanes::Lane(int Stream) {
    // With 3 lanes, streams 1 and 4 share lane 1.
    return *FLanes[static_cast<std::size_t>(Stream) % FLanes.size()];
}

std::vector<std::string> THashLanes::Finish() {
    for (const std::unique_ptr<TLane>& lane : FLanes)
        lane->Drain();
    std::vector<std::string> digests;
    for (int stream = 0; stream < FStreams; ++stream)
        digests.push_back(Lane(stream).Digest(stream));
    return digests;
}
