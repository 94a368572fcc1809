#pragma once
// Faults, holds and records of the system calls of the test process itself, for tests that run
// the engine in process (the fault library, FaultShim.cpp, does the same for programs a test
// starts). Each lasts while its guard lives, in every thread of the process; guards of one
// kind may nest, save the recorder's.

#include <compare>
#include <cstdint>
#include <vector>

// copy_file_range fails with ENOSYS, copying nothing, as where the kernel cannot copy
// between the two files: the engine copies through memory instead.
class TNoKernelCopy {
public:
    TNoKernelCopy();
    TNoKernelCopy(const TNoKernelCopy&) = delete;
    TNoKernelCopy& operator=(const TNoKernelCopy&) = delete;
    ~TNoKernelCopy();
};

// Each copy_file_range waits until the guard is gone, then copies: a test holds a copier in
// its call while it queues or cancels what comes after.
class THeldKernelCopies {
public:
    THeldKernelCopies();
    THeldKernelCopies(const THeldKernelCopies&) = delete;
    THeldKernelCopies& operator=(const THeldKernelCopies&) = delete;
    ~THeldKernelCopies();
    // Waits until a call is held.
    void WaitForHeldCall() const;
};

// An open asking for an unnamed file (O_TMPFILE) fails with EOPNOTSUPP, as on a file system
// without them: the engine falls back to named temporary files.
class TNoUnnamedFiles {
public:
    TNoUnnamedFiles();
    TNoUnnamedFiles(const TNoUnnamedFiles&) = delete;
    TNoUnnamedFiles& operator=(const TNoUnnamedFiles&) = delete;
    ~TNoUnnamedFiles();
};

// Each close made by the background closer's thread (BackgroundClose.h) waits until the last
// guard is gone, so the files handed to it stay open, their space held; a close made by any
// other thread goes through at once.
class THeldBackgroundCloses {
public:
    THeldBackgroundCloses();
    THeldBackgroundCloses(const THeldBackgroundCloses&) = delete;
    THeldBackgroundCloses& operator=(const THeldBackgroundCloses&) = delete;
    ~THeldBackgroundCloses();
};

// Records every start of disk writes the process asks for while the guard lives: each
// sync_file_range that only starts writes (SYNC_FILE_RANGE_WRITE), from any thread, with its
// descriptor and range. One guard at a time.
class TRecordedWritebackStarts {
public:
    struct TStart {
        int Fd = -1;
        std::int64_t Offset = 0;
        std::int64_t Count = 0;
        auto operator<=>(const TStart&) const = default;
    };

    TRecordedWritebackStarts();
    TRecordedWritebackStarts(const TRecordedWritebackStarts&) = delete;
    TRecordedWritebackStarts& operator=(const TRecordedWritebackStarts&) = delete;
    ~TRecordedWritebackStarts();
    // The starts recorded so far, in the order they were made.
    std::vector<TStart> Starts() const;
};
