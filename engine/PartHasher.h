#pragma once
// SHA-256 of each part, computed on a second thread while the copy loop writes.

#include "Sha256.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

// Hashes the blocks a copy loop hands it, one part after another, on a thread of its own.
//
// Hash(Data, Size) returns at once; the thread reads the block while the caller writes it
// out. The caller leaves the block untouched until its next call to Hash, WaitIdle or
// EndPart has returned: each of them first waits until the thread is done with the block.
// So a loop may read into a second buffer while the first is hashed, or wait with WaitIdle
// before it reads into its only buffer again. Buffers given to Hash must outlive the hasher
// (declare them first), as its destructor lets the thread finish the block in hand.
//
// A failure on the thread is kept and raised on the caller's thread by the next Hash,
// WaitIdle or EndPart; BeginPart forgets it. The destructor stops and joins the thread.
class TPartHasher {
public:
    TPartHasher();
    ~TPartHasher();
    TPartHasher(const TPartHasher&) = delete;
    TPartHasher& operator=(const TPartHasher&) = delete;

    // Starts a new part, dropping anything hashed since the last EndPart.
    void BeginPart();
    // Hands the next Size bytes of the part at Data to the thread (after it is done with the
    // previous block); Data may be null when Size is 0.
    void Hash(const char* Data, std::size_t Size);
    // Returns when the thread is done with every block handed to it.
    void WaitIdle();
    // The part's digest, 64 lowercase hexadecimal digits; the next part may follow at once.
    std::string EndPart();

private:
    void Run();
    void WaitIdleLocked(std::unique_lock<std::mutex>& Lock);
    void RaiseFailureLocked();

    // The handshake: FData, FSize, FPending, FStop and FFailure change only under FMutex.
    // The caller sets FPending after storing a block; the thread clears it, under the
    // mutex, only after it has finished reading the block and updating FHash. The caller
    // touches FHash, and writes into a block it handed over, only after seeing FPending
    // false under the mutex, so the mutex orders every access of both threads to them.
    std::mutex FMutex;
    std::condition_variable FChanged;
    const char* FData = nullptr;
    std::size_t FSize = 0;
    bool FPending = false;
    bool FStop = false;
    std::exception_ptr FFailure;
    TSha256 FHash;
    std::thread FThread; // last: started once everything above exists
};
