/*
 * A ring of blocks passes work from the copy loop to one hashing thread: Hash adds at the end, and
 * Run removes the first block once its bytes are in FHash. Each part goes through BeginPart, Hash
 * for its blocks in file order, then EndPart. One condition variable carries news both ways, for
 * room in the ring as for work in it.
 */
#include "PartHasher.h"

#include <algorithm>
#include <cassert>

// At least one slot is needed: with none, Hash would wait forever for room.
TPartHasher::TPartHasher(std::size_t Depth)
    : FBlocks(std::max<std::size_t>(Depth, 1))
    , FThread([this] { Run(); }) {}

TPartHasher::~TPartHasher() {
    {
        std::lock_guard lock(FMutex);
        // Set under the mutex, so the thread cannot miss it between testing its condition and
        // going to sleep.
        FStop = true;
    }
    FChanged.notify_all();
    FThread.join();
}

void TPartHasher::BeginPart() {
    std::unique_lock lock(FMutex);
    WaitIdleLocked(lock);
    FFailure = nullptr;
    FHash.Reset();
}

void TPartHasher::Hash(const char* Data, std::size_t Size) {
    if (Size == 0)
        return WaitIdle();
    {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [this] { return FCount < FBlocks.size(); });
        RaiseFailureLocked();
        assert(FFirst < FBlocks.size() && Data != nullptr);
        // With 2 slots, FFirst 1 and FCount 1, the new block goes to slot (1 + 1) % 2 = 0.
        FBlocks[(FFirst + FCount) % FBlocks.size()] = TBlock{Data, Size};
        ++FCount;
    }
    FChanged.notify_all();
}

void TPartHasher::WaitIdle() {
    std::unique_lock lock(FMutex);
    WaitIdleLocked(lock);
    RaiseFailureLocked();
}

std::string TPartHasher::EndPart() {
    std::unique_lock lock(FMutex);
    WaitIdleLocked(lock);
    RaiseFailureLocked();
    return FHash.Final();
}

void TPartHasher::WaitIdleLocked(std::unique_lock<std::mutex>& Lock) {
    FChanged.wait(Lock, [this] { return FCount == 0; });
}

void TPartHasher::RaiseFailureLocked() {
    if (FFailure)
        std::rethrow_exception(FFailure);
}

void TPartHasher::Run() {
    std::unique_lock lock(FMutex);
    for (;;) {
        FChanged.wait(lock, [this] { return FCount > 0 || FStop; });
        // Testing the count rather than FStop lets the blocks in hand be finished before the
        // thread ends.
        if (FCount == 0)
            return;
        assert(FFirst < FBlocks.size() && FCount <= FBlocks.size());
        const TBlock block = FBlocks[FFirst];
        std::exception_ptr failure;
        lock.unlock();
        try {
            FHash.Update(block.Data, block.Size);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        assert(FCount > 0); // the block just hashed is still counted: only this thread removes
        // The first failure is kept; the block is removed all the same, or the waiting caller
        // would never wake.
        if (failure && !FFailure)
            FFailure = failure;
        FFirst = (FFirst + 1) % FBlocks.size();
        --FCount;
        FChanged.notify_all();
    }
}

THashBuffers::THashBuffers(std::size_t Depth, std::size_t Size) {
    for (std::size_t i = 0; i <= Depth; ++i)
        FBuffers.push_back(std::make_unique_for_overwrite<char[]>(Size));
}

char* THashBuffers::Next() {
    assert(FTurn < FBuffers.size());
    char* const buffer = FBuffers[FTurn].get();
    FTurn = (FTurn + 1) % FBuffers.size();
    return buffer;
}
