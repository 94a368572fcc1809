#pragma once
// Faults and holds on the system calls of the test process itself, for tests that run the
// engine in process (the fault library, FaultShim.cpp, does the same for programs a test
// starts). Each lasts while its guard lives, in every thread of the process; guards of one
// kind may nest.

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
