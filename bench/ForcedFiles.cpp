// fileslicer-forced-files COUNT SIZE DIR: the disk's own cost of COUNT new files of SIZE bytes
// each, every one on the disk before it gets its name, as a slice writes its parts, with nothing
// read or hashed: the files are written from memory on up to eight threads, their disk writes
// started every 8 MiB, each forced (fdatasync) by one of eight threads as soon as it is written,
// then named (f0, f1, ...) and the directory forced. Set against the same program's run for
// fewer files, it tells how much of a slice's rise with its parts count is the file system's.

#include "FileDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::int64_t Block = 1 << 20;
constexpr std::int64_t WritebackStep = 8 << 20;
constexpr int Writers = 8;
constexpr int Syncers = 8;

[[noreturn]] void Fail(const std::string& What) {
    std::fprintf(stderr, "fileslicer-forced-files: %s: %s\n", What.c_str(), std::strerror(errno));
    std::exit(1);
}

// The files written and not yet forced, for the syncers.
class TForcings {
public:
    void Add(int Fd) {
        std::lock_guard lock(FMutex);
        FQueue.push_back(Fd);
        FChanged.notify_one();
    }
    void End() {
        std::lock_guard lock(FMutex);
        FEnded = true;
        FChanged.notify_all();
    }
    void Run() {
        for (;;) {
            int fd = -1;
            {
                std::unique_lock lock(FMutex);
                FChanged.wait(lock, [this] { return !FQueue.empty() || FEnded; });
                if (FQueue.empty())
                    return;
                fd = FQueue.front();
                FQueue.pop_front();
            }
            if (::fdatasync(fd) != 0)
                Fail("fdatasync");
        }
    }

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<int> FQueue;
    bool FEnded = false;
};

void WriteFile(int Fd, std::int64_t Size, const char* Data) {
    std::int64_t started = 0;
    for (std::int64_t done = 0; done < Size;) {
        const auto count = static_cast<std::size_t>(std::min(Block, Size - done));
        const ssize_t written = ::pwrite(Fd, Data, count, done);
        if (written <= 0)
            Fail("write");
        done += written;
        if (done - started >= WritebackStep || done == Size) {
            ::sync_file_range(Fd, started, done - started, SYNC_FILE_RANGE_WRITE);
            started = done;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: fileslicer-forced-files COUNT SIZE DIR\n");
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const std::int64_t size = std::atoll(argv[2]);
    const std::string dir = argv[3];
    std::vector<char> data(Block);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 2654435761u >> 13);

    std::vector<TFileDescriptor> files;
    for (int i = 0; i < count; ++i) {
        files.emplace_back(::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644));
        if (files.back().Get() < 0)
            Fail("open " + dir);
    }
    TForcings forcings;
    std::vector<std::thread> syncers;
    for (int i = 0; i < Syncers; ++i)
        syncers.emplace_back([&] { forcings.Run(); });
    std::atomic<int> next{0};
    std::vector<std::thread> writers;
    for (int i = 0; i < std::min(Writers, count); ++i)
        writers.emplace_back([&] {
            for (int file; (file = next++) < count;) {
                WriteFile(files[static_cast<std::size_t>(file)].Get(), size, data.data());
                forcings.Add(files[static_cast<std::size_t>(file)].Get());
            }
        });
    for (std::thread& writer : writers)
        writer.join();
    forcings.End();
    for (std::thread& syncer : syncers)
        syncer.join();
    for (int i = 0; i < count; ++i) {
        const std::string from =
            "/proc/self/fd/" + std::to_string(files[static_cast<std::size_t>(i)].Get());
        const std::string to = dir + "/f" + std::to_string(i);
        if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) != 0)
            Fail("link " + to);
    }
    const TFileDescriptor directory(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Get() < 0 || ::fsync(directory.Get()) != 0)
        Fail("fsync " + dir);
    return 0;
}
