#pragma once
// One run at a time per project and per target.
//
// A run locks the file it works on (flock) through a hidden lock file beside it,
// ".fileslicer-NAME.lock", for the whole run. The holder removes the lock file when it ends;
// one left by a killed run holds no lock and the next run in that directory removes it (when
// it is empty and belongs to the same user: RemoveStaleTemporaryFiles).

#include "FileDescriptor.h"

#include <string>

enum class TLockKind {
    Shared,    // reading: any number of runs at once, but no run holding Exclusive
    Exclusive, // writing: no other run at all
};

class TRunLock {
public:
    // Takes the lock on Path without waiting. Raises EEngineError when another run holds a
    // lock that conflicts (BusyMessage + " (файл блокировки LOCKFILE)", naming the lock file),
    // EInOutError naming Path when the lock file cannot be made. A Shared lock in a directory where
    // no lock file can be made is not taken (no run can write there either).
    TRunLock(const std::string& Path, TLockKind Kind, const std::string& BusyMessage);
    TRunLock(const TRunLock&) = delete;
    TRunLock& operator=(const TRunLock&) = delete;
    // Releases the lock; removes the lock file unless another run still shares it.
    ~TRunLock();

private:
    std::string FLockName;
    TFileDescriptor FFile;
};

// The lock file of the object Path: in Path's directory, hidden, its name from Path's name.
std::string RunLockFileName(const std::string& Path);

// True when Path (not followed when a link) names the very file open as Fd.
bool NameRefersTo(const std::string& Path, int Fd);
