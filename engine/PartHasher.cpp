#include "PartHasher.h"

TPartHasher::TPartHasher()
    : FThread([this] { Run(); }) {}

TPartHasher::~TPartHasher() {
    {
        std::lock_guard lock(FMutex);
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
        WaitIdleLocked(lock);
        RaiseFailureLocked();
        FData = Data;
        FSize = Size;
        FPending = true;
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
    FChanged.wait(Lock, [this] { return !FPending; });
}

void TPartHasher::RaiseFailureLocked() {
    if (FFailure)
        std::rethrow_exception(FFailure);
}

void TPartHasher::Run() {
    std::unique_lock lock(FMutex);
    for (;;) {
        FChanged.wait(lock, [this] { return FPending || FStop; });
        if (!FPending)
            return;
        const char* data = FData;
        const std::size_t size = FSize;
        std::exception_ptr failure;
        lock.unlock();
        try {
            FHash.Update(data, size);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !FFailure)
            FFailure = failure;
        FPending = false;
        FChanged.notify_all();
    }
}
