#pragma once
// Ranges of files copied into other files at their places, on a thread of its own: inside the
// kernel where it can (the bytes go from page to page once), through a buffer where it cannot.
// A file takes one write at a time whatever the number of writers, so one thread that does
// nothing else keeps it busy while the threads that queue the copies read back and hash what is
// already copied.

#include "BlockFile.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

class TCopyQueue {
public:
    class TCopy;
    using TTicket = std::shared_ptr<TCopy>;

    TCopyQueue();
    // Stops after the copy in hand; the copies still queued are dropped.
    ~TCopyQueue();
    TCopyQueue(const TCopyQueue&) = delete;
    TCopyQueue& operator=(const TCopyQueue&) = delete;

    // Queues a copy of Length bytes of Source (open for reading) from From to Offset of Target,
    // which sends its bytes to the disk in the background (CopyAt, WriteAt); both stay open
    // until the copy is waited for or cancelled. Any thread.
    TTicket Copy(TBlockFile& Source, std::int64_t From, std::int64_t Length, TBlockFile& Target,
                 std::int64_t Offset);
    // Waits for Copy to end; returns the bytes it copied, fewer than asked where its source
    // ended. Raises the copy's failure (EInOutError naming the file).
    std::int64_t Wait(const TTicket& Copy);
    // Drops Copy when it has not begun, else waits for it to end; never raises.
    void Cancel(const TTicket& Copy) noexcept;

private:
    void Run(std::stop_token Stop);
    std::int64_t CopyRange(const TCopy& Copy);

    bool FInKernel = true;           // the copier's own: false once the kernel could not copy
    std::unique_ptr<char[]> FBuffer; // the copier's own, for copies through memory
    std::mutex FMutex;
    std::condition_variable_any FChanged;
    std::deque<TTicket> FQueued; // under FMutex, as the copies' state
    std::jthread FThread;        // last: started once everything above exists, stopped first
};
