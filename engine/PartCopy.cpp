#include "PartCopy.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace {

// A part is copied this many bytes at a time, with this many copies asked for ahead of the one
// read back: the copier then always has work while the lane hashes, and a stopped lane waits
// for no more than the copy in hand.
constexpr std::int64_t CopyStep = 4 << 20;
constexpr int CopiesAhead = 2;

// The copies a lane has asked for and not yet read back, in order; the ones left when the lane
// leaves (stopped or failing) are dropped, or waited for when begun, so that no copy outlives
// the files it reads and writes.
class TPendingCopies {
public:
    explicit TPendingCopies(TCopyQueue& Queue)
        : FQueue(Queue) {}
    ~TPendingCopies() {
        for (const TCopyQueue::TTicket& copy : FCopies)
            FQueue.Cancel(copy);
    }
    TPendingCopies(const TPendingCopies&) = delete;
    TPendingCopies& operator=(const TPendingCopies&) = delete;

    void Add(TCopyQueue::TTicket Copy) { FCopies.push_back(std::move(Copy)); }
    bool Empty() const { return FCopies.empty(); }
    // Waits for the oldest copy and forgets it; the bytes it copied.
    std::int64_t WaitOldest() {
        const std::int64_t copied = FQueue.Wait(FCopies.front());
        FCopies.pop_front();
        return copied;
    }

private:
    TCopyQueue& FQueue;
    std::deque<TCopyQueue::TTicket> FCopies;
};

} // namespace

TCopiedPart CopyAndHash(TCopyQueue& Copies, TBlockFile& Source, std::int64_t From,
                        std::int64_t Length, TBlockFile& Target, std::int64_t Offset, TSha256& Hash,
                        TLaneProgress& Progress) {
    const std::size_t size = DiskBufferSize();
    char* const buffer = Progress.Buffer(size);
    TPendingCopies pending(Copies);
    std::int64_t asked = 0;
    const auto askNext = [&] {
        if (asked == Length)
            return;
        const std::int64_t count = std::min(CopyStep, Length - asked);
        // A copier may serve every lane: the source's bytes are read while the copies queued
        // before this one run, not once it comes up.
        Source.WillRead(From + asked, count);
        pending.Add(Copies.Copy(Source, From + asked, count, Target, Offset + asked));
        asked += count;
    };
    for (int n = 0; n < CopiesAhead; ++n)
        askNext();
    TCopiedPart part;
    while (!pending.Empty()) {
        const std::int64_t expected = std::min(CopyStep, Length - part.Copied);
        const std::int64_t copied = pending.WaitOldest();
        if (copied == expected)
            askNext();
        for (const std::int64_t end = part.Copied + copied; part.Copied < end;) {
            const auto count = static_cast<std::size_t>(
                std::min<std::int64_t>(end - part.Copied, static_cast<std::int64_t>(size)));
            const std::size_t read = Target.ReadBack(buffer, count, Offset + part.Copied);
            Hash.Update(buffer, read);
            part.Copied += static_cast<std::int64_t>(read);
            if (!Progress.Advance(static_cast<std::int64_t>(read))) {
                part.Stopped = true;
                return part;
            }
            if (read < count)
                return part; // the target is shorter than what was copied into it
        }
        if (copied < expected)
            break; // the source ended
    }
    return part;
}

std::int64_t CopySourcePart(TBlockFile& Source, std::int64_t Offset, std::int64_t Length,
                            TBlockFile& Out, std::string& Digest, TLaneProgress& Progress) {
    TSha256 hash;
    const TCopiedPart part =
        CopyAndHash(Progress.Copier(), Source, Offset, Length, Out, 0, hash, Progress);
    if (part.Stopped)
        return part.Copied;
    Digest = hash.Final();
    Out.WritesDone();
    return part.Copied;
}
