// The guards of InProcessFaults.h work by interposition: linked into a test binary (it is,
// once a test uses a guard), this file defines copy_file_range, sync_file_range, open and close
// in the program itself, and a definition in the program comes before the C library's for every
// call the process makes. While no guard of its kind lives, each forwards to the next definition in
// the lookup order (dlsym with RTLD_NEXT): the C library's, or the interceptor a sanitizer
// puts in front of it, which then sees the call as it would without this file.
#include "InProcessFaults.h"

#include "BackgroundClose.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace {

std::atomic<int> NoKernelCopies{0};
std::atomic<int> NoUnnamedFiles{0};

std::mutex HoldMutex;
std::condition_variable HoldReleased;
std::atomic<int> Holds{0}; // changed only with HoldMutex held
int HeldCopyGuards = 0;    // under HoldMutex, as the count below
int HeldCopyCalls = 0;

std::mutex StartsMutex;
bool RecordingStarts = false; // under StartsMutex, as the starts below
std::vector<TRecordedWritebackStarts::TStart> RecordedStarts;

template <class TFunction> TFunction* Next(const char* Name) {
    return reinterpret_cast<TFunction*>(::dlsym(RTLD_NEXT, Name));
}

bool OnCloserThread() {
    char name[16] = {};
    return ::pthread_getname_np(::pthread_self(), name, sizeof name) == 0 &&
           std::strcmp(name, BackgroundCloserName) == 0;
}

void WaitWhileCopiesHeld() {
    std::unique_lock lock(HoldMutex);
    if (HeldCopyGuards == 0)
        return;
    ++HeldCopyCalls;
    HoldReleased.notify_all();
    HoldReleased.wait(lock, [] { return HeldCopyGuards == 0; });
    --HeldCopyCalls;
}

void WaitWhileCloserHeld() {
    if (Holds.load() == 0 || !OnCloserThread())
        return;
    std::unique_lock lock(HoldMutex);
    HoldReleased.wait(lock, [] { return Holds.load() == 0; });
}

bool AsksForUnnamedFile(int Flags) {
    return (Flags & O_TMPFILE) == O_TMPFILE;
}

} // namespace

TNoKernelCopy::TNoKernelCopy() {
    ++NoKernelCopies;
}

TNoKernelCopy::~TNoKernelCopy() {
    --NoKernelCopies;
}

THeldKernelCopies::THeldKernelCopies() {
    const std::lock_guard lock(HoldMutex);
    ++HeldCopyGuards;
}

THeldKernelCopies::~THeldKernelCopies() {
    {
        const std::lock_guard lock(HoldMutex);
        --HeldCopyGuards;
    }
    HoldReleased.notify_all();
}

void THeldKernelCopies::WaitForHeldCall() const {
    std::unique_lock lock(HoldMutex);
    HoldReleased.wait(lock, [] { return HeldCopyCalls > 0; });
}

TNoUnnamedFiles::TNoUnnamedFiles() {
    ++NoUnnamedFiles;
}

TNoUnnamedFiles::~TNoUnnamedFiles() {
    --NoUnnamedFiles;
}

THeldBackgroundCloses::THeldBackgroundCloses() {
    const std::lock_guard lock(HoldMutex);
    ++Holds;
}

THeldBackgroundCloses::~THeldBackgroundCloses() {
    {
        const std::lock_guard lock(HoldMutex);
        --Holds;
    }
    HoldReleased.notify_all();
}

TRecordedWritebackStarts::TRecordedWritebackStarts() {
    const std::lock_guard lock(StartsMutex);
    RecordingStarts = true;
    RecordedStarts.clear();
}

TRecordedWritebackStarts::~TRecordedWritebackStarts() {
    const std::lock_guard lock(StartsMutex);
    RecordingStarts = false;
    RecordedStarts.clear();
}

std::vector<TRecordedWritebackStarts::TStart> TRecordedWritebackStarts::Starts() const {
    const std::lock_guard lock(StartsMutex);
    return RecordedStarts;
}

extern "C" {

int sync_file_range(int Fd, off64_t Offset, off64_t Count, unsigned Flags) {
    static auto* const real = Next<int(int, off64_t, off64_t, unsigned)>("sync_file_range");
    if (Flags == SYNC_FILE_RANGE_WRITE) {
        const std::lock_guard lock(StartsMutex);
        if (RecordingStarts)
            RecordedStarts.push_back({Fd, Offset, Count});
    }
    return real(Fd, Offset, Count, Flags);
}

ssize_t copy_file_range(int In, off64_t* InOffset, int Out, off64_t* OutOffset, size_t Count,
                        unsigned Flags) {
    static auto* const real =
        Next<ssize_t(int, off64_t*, int, off64_t*, size_t, unsigned)>("copy_file_range");
    if (NoKernelCopies.load() > 0) {
        errno = ENOSYS;
        return -1;
    }
    WaitWhileCopiesHeld();
    return real(In, InOffset, Out, OutOffset, Count, Flags);
}

int open(const char* Path, int Flags, ...) {
    static auto* const real = Next<int(const char*, int, ...)>("open");
    mode_t mode = 0;
    if ((Flags & O_CREAT) != 0 || AsksForUnnamedFile(Flags)) {
        va_list args;
        va_start(args, Flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    if (AsksForUnnamedFile(Flags) && NoUnnamedFiles.load() > 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return real(Path, Flags, mode);
}

int close(int Fd) {
    static auto* const real = Next<int(int)>("close");
    WaitWhileCloserHeld();
    return real(Fd);
}

} // extern "C"
