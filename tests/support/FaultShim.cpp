// A fault-injecting library loaded into a program under test with LD_PRELOAD. Driven by
// environment variables, each unset by default:
//   FSHIM_WRITE_MAX=N     a write (or pwrite) to a regular file moves at most N bytes
//   FSHIM_CLOSE_EIO=N     the Nth close of a regular file open for writing reports EIO
//                         (the descriptor is closed all the same, as the kernel does)
//   FSHIM_FDATASYNC_EIO=1 fdatasync reports EIO without syncing
//   FSHIM_SYNC_RANGE_EIO_ONCE=1  the first sync_file_range of the process does its work,
//                         then reports EIO, as the kernel does for a write error it then no
//                         longer reports to fdatasync
//   FSHIM_NO_TMPFILE=1    an open asking for an unnamed file fails with EOPNOTSUPP, as on a
//                         file system without them
//   FSHIM_COPY_RANGE_ERRNO=N  copy_file_range fails with errno N, copying nothing, as it does
//                         where the kernel cannot copy (ENOSYS, EXDEV...) or on a real fault
//   FSHIM_COPY_RANGE_NOTHING=1  copy_file_range copies nothing and reports 0, as on some FUSE
//                         file systems
//   FSHIM_RENAME_ENOSPC=N the Nth call of rename, link or linkat (counted together, whether they
//                         would succeed or not) fails with ENOSPC, changing nothing, as on a
//                         full disk or a network file system that fails while naming
//   FSHIM_FCHMOD_ERRNO=N  fchmod fails with errno N, changing nothing, as on a file system
//                         that keeps no permission bits (ENOSYS on some FUSE mounts)
//   FSHIM_LOG=PATH        appends "fdatasync INODE", "rename TO" / "linkat TO" and
//                         "copy_file_range COUNT" lines for each successful call, in the
//                         order they happen, and "hold NAME" when a call is held (below)
//   FSHIM_HOLD_FDATASYNC=FIFO, FSHIM_HOLD_WRITE=FIFO, FSHIM_HOLD_COPY_RANGE=FIFO
//                         while a FIFO stands at that path, each fdatasync, write to a
//                         regular file, or copy_file_range made by any thread but the
//                         process's first reads one byte from it before the real call: the
//                         test holds the call until it writes a byte (keep the FIFO open for
//                         writing while it stands, so that the open does not wait)
//   FSHIM_WRITE_RATE=N    a write to a regular file or a copy_file_range by any thread but
//                         the process's first takes at least its size / N seconds, as on a
//                         disk that moves N bytes a second
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

template <class TFunction> TFunction* Next(const char* Name) {
    return reinterpret_cast<TFunction*>(::dlsym(RTLD_NEXT, Name));
}

long Setting(const char* Name) {
    const char* value = std::getenv(Name);
    return value ? std::strtol(value, nullptr, 10) : 0;
}

bool IsRegular(int Fd) {
    struct stat st {};
    return ::fstat(Fd, &st) == 0 && S_ISREG(st.st_mode);
}

void Log(const std::string& Line) {
    const char* path = std::getenv("FSHIM_LOG");
    if (!path)
        return;
    static auto* realOpen = Next<int(const char*, int, ...)>("open");
    static auto* realWrite = Next<ssize_t(int, const void*, size_t)>("write");
    static auto* realClose = Next<int(int)>("close");
    const int fd = realOpen(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const std::string text = Line + "\n";
    realWrite(fd, text.data(), text.size());
    realClose(fd);
}

std::atomic<long> WritableCloses{0};
std::atomic<long> Namings{0};

// True when this rename or linkat is the one FSHIM_RENAME_ENOSPC asks to fail.
bool NamingFails() {
    const long failing = Setting("FSHIM_RENAME_ENOSPC");
    if (++Namings != failing || failing <= 0)
        return false;
    errno = ENOSPC;
    return true;
}

bool OnFirstThread() {
    return ::gettid() == ::getpid();
}

// Waits for one byte on the FIFO named by the setting Name, if one stands there, unless on
// the process's first thread.
void Hold(const char* Name, const char* Call) {
    const char* fifo = std::getenv(Name);
    if (!fifo || OnFirstThread())
        return;
    struct stat st {};
    if (::stat(fifo, &st) != 0 || !S_ISFIFO(st.st_mode))
        return;
    static auto* realOpen = Next<int(const char*, int, ...)>("open");
    static auto* realClose = Next<int(int)>("close");
    const int fd = realOpen(fifo, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    Log(std::string("hold ") + Call);
    char byte;
    while (::read(fd, &byte, 1) < 0 && errno == EINTR) {
    }
    realClose(fd);
}

// Sleeps as long as Count bytes take at FSHIM_WRITE_RATE bytes a second.
void Slow(std::size_t Count) {
    const long rate = Setting("FSHIM_WRITE_RATE");
    if (rate <= 0 || OnFirstThread())
        return;
    const long long ns = static_cast<long long>(Count) * 1000000000LL / rate;
    timespec delay{static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)};
    while (::nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
}

int OpenWith(int (*Real)(const char*, int, ...), const char* Path, int Flags, mode_t Mode) {
    if ((Flags & O_TMPFILE) == O_TMPFILE && Setting("FSHIM_NO_TMPFILE")) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return Real(Path, Flags, Mode);
}

mode_t ModeArgument(int Flags, va_list Args) {
    return (Flags & O_CREAT) || (Flags & O_TMPFILE) == O_TMPFILE ? va_arg(Args, mode_t) : 0;
}

} // namespace

extern "C" {

int open(const char* Path, int Flags, ...) {
    static auto* real = Next<int(const char*, int, ...)>("open");
    va_list args;
    va_start(args, Flags);
    const mode_t mode = ModeArgument(Flags, args);
    va_end(args);
    return OpenWith(real, Path, Flags, mode);
}

int open64(const char* Path, int Flags, ...) {
    static auto* real = Next<int(const char*, int, ...)>("open64");
    va_list args;
    va_start(args, Flags);
    const mode_t mode = ModeArgument(Flags, args);
    va_end(args);
    return OpenWith(real, Path, Flags, mode);
}

// The count a write of Count bytes to Fd moves, after the write is held and slowed as asked.
static size_t BeforeWrite(int Fd, size_t Count) {
    const long most = Setting("FSHIM_WRITE_MAX");
    if (most > 0 && Count > static_cast<size_t>(most) && IsRegular(Fd))
        Count = static_cast<size_t>(most);
    if (IsRegular(Fd)) {
        Hold("FSHIM_HOLD_WRITE", "write");
        Slow(Count);
    }
    return Count;
}

ssize_t write(int Fd, const void* Buffer, size_t Count) {
    static auto* real = Next<ssize_t(int, const void*, size_t)>("write");
    return real(Fd, Buffer, BeforeWrite(Fd, Count));
}

ssize_t pwrite(int Fd, const void* Buffer, size_t Count, off_t Offset) {
    static auto* real = Next<ssize_t(int, const void*, size_t, off_t)>("pwrite");
    return real(Fd, Buffer, BeforeWrite(Fd, Count), Offset);
}

ssize_t pwrite64(int Fd, const void* Buffer, size_t Count, off64_t Offset) {
    static auto* real = Next<ssize_t(int, const void*, size_t, off64_t)>("pwrite64");
    return real(Fd, Buffer, BeforeWrite(Fd, Count), Offset);
}

int close(int Fd) {
    static auto* real = Next<int(int)>("close");
    const long failing = Setting("FSHIM_CLOSE_EIO");
    const int flags = ::fcntl(Fd, F_GETFL);
    const bool writable = flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && IsRegular(Fd);
    const int result = real(Fd);
    if (failing > 0 && writable && ++WritableCloses == failing && result == 0) {
        errno = EIO;
        return -1;
    }
    return result;
}

int fdatasync(int Fd) {
    static auto* real = Next<int(int)>("fdatasync");
    if (Setting("FSHIM_FDATASYNC_EIO")) {
        errno = EIO;
        return -1;
    }
    Hold("FSHIM_HOLD_FDATASYNC", "fdatasync");
    const int result = real(Fd);
    struct stat st {};
    if (result == 0 && ::fstat(Fd, &st) == 0)
        Log("fdatasync " + std::to_string(st.st_ino));
    return result;
}

int sync_file_range(int Fd, off64_t Offset, off64_t Count, unsigned int Flags) {
    static auto* real = Next<int(int, off64_t, off64_t, unsigned int)>("sync_file_range");
    const int result = real(Fd, Offset, Count, Flags);
    static std::atomic<bool> failedOnce{false};
    if (result == 0 && Setting("FSHIM_SYNC_RANGE_EIO_ONCE") && !failedOnce.exchange(true)) {
        errno = EIO;
        return -1;
    }
    return result;
}

int rename(const char* From, const char* To) {
    static auto* real = Next<int(const char*, const char*)>("rename");
    if (NamingFails())
        return -1;
    const int result = real(From, To);
    if (result == 0)
        Log(std::string("rename ") + To);
    return result;
}

int linkat(int FromDir, const char* From, int ToDir, const char* To, int Flags) {
    static auto* real = Next<int(int, const char*, int, const char*, int)>("linkat");
    if (NamingFails())
        return -1;
    const int result = real(FromDir, From, ToDir, To, Flags);
    if (result == 0)
        Log(std::string("linkat ") + To);
    return result;
}

int link(const char* From, const char* To) {
    static auto* real = Next<int(const char*, const char*)>("link");
    if (NamingFails())
        return -1;
    const int result = real(From, To);
    if (result == 0)
        Log(std::string("link ") + To);
    return result;
}

int fchmod(int Fd, mode_t Mode) {
    static auto* real = Next<int(int, mode_t)>("fchmod");
    if (const long error = Setting("FSHIM_FCHMOD_ERRNO")) {
        errno = static_cast<int>(error);
        return -1;
    }
    return real(Fd, Mode);
}

ssize_t copy_file_range(int In, off64_t* InOffset, int Out, off64_t* OutOffset, size_t Count,
                        unsigned Flags) {
    static auto* real =
        Next<ssize_t(int, off64_t*, int, off64_t*, size_t, unsigned)>("copy_file_range");
    if (const long error = Setting("FSHIM_COPY_RANGE_ERRNO")) {
        errno = static_cast<int>(error);
        return -1;
    }
    if (Setting("FSHIM_COPY_RANGE_NOTHING"))
        return 0;
    Hold("FSHIM_HOLD_COPY_RANGE", "copy_file_range");
    const ssize_t result = real(In, InOffset, Out, OutOffset, Count, Flags);
    if (result > 0)
        Slow(static_cast<std::size_t>(result));
    if (result > 0)
        Log("copy_file_range " + std::to_string(result));
    return result;
}

} // extern "C"
