/*
 * Copies ranges between files on one background thread, in the order they were queued. Copy queues
 * a ticket, Run copies it with the mutex released and then publishes the outcome, and Wait returns
 * or rethrows that. FMutex guards the queue and the changing fields of the tickets. A ticket
 * refers to its files without owning them, so both must live until the copy has ended or been
 * cancelled.
 */
#include "CopyQueue.h"

#include "KernelCopy.h"

#include <algorithm>
#include <utility>

class TCopyQueue::TCopy {
public:
    TCopy(TBlockFile& Source, std::int64_t From, std::int64_t Length, TBlockFile& Target,
          std::int64_t Offset)
        : Source(Source)
        , From(From)
        , Length(Length)
        , Target(Target)
        , Offset(Offset) {}

    TBlockFile& Source;
    const std::int64_t From;
    const std::int64_t Length;
    TBlockFile& Target;
    const std::int64_t Offset;
    // Under the queue's mutex:
    bool Begun = false;
    bool Ended = false;
    std::int64_t Copied = 0;
    std::exception_ptr Failure;
};

TCopyQueue::TCopyQueue() {
    // Started in the body, when the members Run uses have been constructed.
    FThread = std::jthread([this](std::stop_token Stop) { Run(Stop); });
}

TCopyQueue::~TCopyQueue() {
    // A copy under way is finished first; those still queued are not begun.
    FThread.request_stop();
    FThread.join();
}

TCopyQueue::TTicket TCopyQueue::Copy(TBlockFile& Source, std::int64_t From, std::int64_t Length,
                                     TBlockFile& Target, std::int64_t Offset) {
    auto copy = std::make_shared<TCopy>(Source, From, Length, Target, Offset);
    std::lock_guard lock(FMutex);
    FQueued.push_back(copy);
    // Run and the callers of Wait sleep on the same condition, so waking just one could wake the
    // wrong one.
    FChanged.notify_all();
    return copy;
}

std::int64_t TCopyQueue::Wait(const TTicket& Copy) {
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [&] { return Copy->Ended; });
    if (Copy->Failure)
        std::rethrow_exception(Copy->Failure);
    return Copy->Copied;
}

void TCopyQueue::Cancel(const TTicket& Copy) noexcept {
    std::unique_lock lock(FMutex);
    if (!Copy->Begun) {
        std::erase(FQueued, Copy);
        // Marked as ended, so that a Wait on this ticket returns 0 instead of sleeping on.
        Copy->Begun = Copy->Ended = true;
        return;
    }
    // A begun copy is not interrupted. Its end is awaited because it still uses the files, and its
    // failure is not raised here.
    FChanged.wait(lock, [&] { return Copy->Ended; });
}

void TCopyQueue::Run(std::stop_token Stop) {
    std::unique_lock lock(FMutex);
    for (;;) {
        // With copies still queued the wait returns true even after a stop, hence the second test.
        if (!FChanged.wait(lock, Stop, [this] { return !FQueued.empty(); }) ||
            Stop.stop_requested())
            return;
        const TTicket copy = std::move(FQueued.front());
        FQueued.pop_front();
        copy->Begun = true;
        lock.unlock();
        std::int64_t copied = 0;
        std::exception_ptr failure;
        try {
            copied = CopyRange(*copy);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        copy->Copied = copied;
        copy->Failure = failure;
        copy->Ended = true;
        FChanged.notify_all();
    }
}

// Copies in the kernel until it cannot copy here, or copies nothing where bytes are left (the
// end of the source, or a file system that copies nothing): from then on, for this copy and the
// rest, through memory, whose reads tell the source's end for sure.
std::int64_t TCopyQueue::CopyRange(const TCopy& Copy) {
    std::int64_t done = 0;
    while (done < Copy.Length) {
        const auto count = static_cast<std::size_t>(
            std::min<std::int64_t>(Copy.Length - done, KernelCopyChunkSize));
        if (FInKernel) {
            const std::optional<std::size_t> copied =
                Copy.Target.CopyAt(Copy.Source, Copy.From + done, count, Copy.Offset + done);
            // A refusal and a count of 0 both fall through to memory, resuming at done.
            if (copied && *copied > 0) {
                done += static_cast<std::int64_t>(*copied);
                continue;
            }
            FInKernel = false;
        }
        const std::size_t size = DiskBufferSize();
        if (!FBuffer)
            FBuffer = std::make_unique_for_overwrite<char[]>(size);
        const std::size_t read =
            Copy.Source.ReadAt(FBuffer.get(), std::min(count, size), Copy.From + done);
        // The source may end early: with 60 bytes left of a Length of 100, the result is 60 and no
        // error.
        if (read == 0)
            break;
        Copy.Target.WriteAt(FBuffer.get(), read, Copy.Offset + done);
        done += static_cast<std::int64_t>(read);
    }
    return done;
}
