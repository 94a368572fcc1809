#include "BackgroundClose.h"

#include "Errors.h"
#include "FileDescriptor.h"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

class TCloser {
public:
    TCloser() {
        ::pthread_atfork(nullptr, nullptr, [] { Closer().ResetInChild(); });
    }
    TCloser(const TCloser&) = delete;
    TCloser& operator=(const TCloser&) = delete;
    ~TCloser() {
        {
            const std::lock_guard lock(FMutex);
            FEnding = true;
        }
        FWake.notify_all();
        if (FWorker.joinable())
            FWorker.join();
    }

    void Add(int Fd) {
        {
            const std::lock_guard lock(FMutex);
            if (!FWorker.joinable())
                FWorker = std::thread([this] { Work(); });
            FPending.push_back(Fd);
            ++FQueued;
        }
        FWake.notify_all();
    }

    void Wait() {
        std::unique_lock lock(FMutex);
        const unsigned long long target = FQueued;
        FWake.wait(lock, [&] { return FClosed >= target; });
    }

    // A forked child has no worker, and the parent's lock may have been held at the fork:
    // it starts afresh (the descriptors queued in the parent are the parent's to close).
    void ResetInChild() noexcept {
        new (&FMutex) std::mutex;
        new (&FWake) std::condition_variable;
        new (&FWorker) std::thread;
        new (&FPending) std::deque<int>;
        FClosed = FQueued;
        FEnding = false;
    }

    static TCloser& Closer();

private:
    void Work() {
        ::pthread_setname_np(::pthread_self(), BackgroundCloserName);
        std::unique_lock lock(FMutex);
        for (;;) {
            FWake.wait(lock, [&] { return FEnding || !FPending.empty(); });
            if (FPending.empty())
                return; // ending with nothing left
            const int fd = FPending.front();
            FPending.pop_front();
            lock.unlock();
            ::close(fd);
            lock.lock();
            ++FClosed;
            FWake.notify_all();
        }
    }

    std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<int> FPending;
    unsigned long long FQueued = 0;
    unsigned long long FClosed = 0;
    bool FEnding = false;
    std::thread FWorker;
};

TCloser& TCloser::Closer() {
    static TCloser closer;
    return closer;
}

} // namespace

void CloseInBackground(int Fd) noexcept {
    if (Fd < 0)
        return;
    try {
        TCloser::Closer().Add(Fd);
    } catch (...) {
        ::close(Fd); // no thread to be had: free it here rather than not at all
    }
}

bool RemoveFileInBackground(const std::string& Path, std::string& Reason) {
    // Held open across the unlink, the file's space outlives its name until the worker
    // closes it. A file that cannot be opened is unlinked all the same.
    TFileDescriptor file = TryOpenFile(Path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    struct stat st {};
    if (file.IsOpen() && (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)))
        file.Close();
    if (::unlink(Path.c_str()) != 0 && errno != ENOENT) {
        Reason = EInOutError(Path, errno).what();
        return false;
    }
    CloseInBackground(file.Release());
    return true;
}

void WaitForBackgroundCloses() {
    TCloser::Closer().Wait();
}
