#pragma once
// SHA-256 of each part, computed on a second thread while the copy loop writes.

#include "Sha256.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Hashes the blocks a copy loop hands it, one part after another, on a thread of its own.
//
// Hash(Data, Size) returns at once while fewer than Depth blocks wait to be hashed (else
// first waits for the oldest to be done); the thread reads the blocks, oldest first, while
// the caller goes on. The caller leaves a block untouched until Depth more blocks have been
// handed over after it, or WaitIdle or EndPart has returned. So a loop may turn through a
// ring of Depth + 1 buffers and read into the next one at once, or wait with WaitIdle before
// it reads into its only buffer again. Several blocks in hand let the thread go on hashing
// while the caller waits for the disk. Buffers given to Hash must outlive the hasher (declare
// them first), as its destructor lets the thread finish the blocks in hand.
//
// A failure on the thread is kept and raised on the caller's thread by the next Hash,
// WaitIdle or EndPart; BeginPart forgets it. The destructor stops and joins the thread.
class TPartHasher {
public:
    explicit TPartHasher(std::size_t Depth = 1);
    ~TPartHasher();
    TPartHasher(const TPartHasher&) = delete;
    TPartHasher& operator=(const TPartHasher&) = delete;

    // Starts a new part, dropping anything hashed since the last EndPart.
    void BeginPart();
    // Hands the next Size bytes of the part at Data to the thread (after it is done with the
    // oldest block when Depth blocks are in hand); Data may be null when Size is 0.
    void Hash(const char* Data, std::size_t Size);
    // Returns when the thread is done with every block handed to it.
    void WaitIdle();
    // The part's digest, 64 lowercase hexadecimal digits; the next part may follow at once.
    std::string EndPart();

private:
    struct TBlock {
        const char* Data = nullptr;
        std::size_t Size = 0;
    };

    void Run();
    void WaitIdleLocked(std::unique_lock<std::mutex>& Lock);
    void RaiseFailureLocked();

    // The handshake: FBlocks, FFirst, FCount, FStop and FFailure change only under FMutex.
    // The caller adds a block at the end of the ring; the thread removes the first block,
    // under the mutex, only after it has finished reading it and updating FHash. The caller
    // touches FHash, and writes into a block it handed over, only after seeing that block
    // removed under the mutex, so the mutex orders every access of both threads to them.
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<TBlock> FBlocks; // a ring of Depth slots
    std::size_t FFirst = 0;      // the slot of the oldest block in hand
    std::size_t FCount = 0;      // blocks in hand
    bool FStop = false;
    std::exception_ptr FFailure;
    TSha256 FHash;
    std::thread FThread; // last: started once everything above exists
};

// How many blocks a copy loop leaves in the hasher's hands: enough for it to go on hashing
// while the loop waits for the disk, few enough for the buffers to stay in the cache.
constexpr std::size_t HashDepth = 2;

// The buffers of a copy loop that hands its blocks to a TPartHasher of depth Depth: Depth + 1
// of them, taken in turn, so the one taken next is never still in the hasher's hands.
class THashBuffers {
public:
    THashBuffers(std::size_t Depth, std::size_t Size);
    char* Next();

private:
    std::vector<std::unique_ptr<char[]>> FBuffers;
    std::size_t FTurn = 0;
};
