/*
 * Wraps a descriptor in an owner that closes it once, and runs the open, read, write and sync
 * calls through Retried, which repeats those a signal interrupted. OpenPlainFile builds on
 * TryOpenFile and hands out only descriptors checked to be regular files. The transfer functions
 * take a bare descriptor, which stays the caller's, and a Path used only to name the file in
 * errors.
 */
#include "FileDescriptor.h"

#include "Errors.h"
#include "FileChecks.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Calls Call until a signal no longer cuts it short; its last result.
template <class TCall> auto Retried(TCall Call) {
    for (;;) {
        const auto result = Call();
        // errno means something only after a negative result, so the result is tested first. It is
        // left untouched for the caller to read.
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

} // namespace

TFileDescriptor::TFileDescriptor(TFileDescriptor&& Other) noexcept
    : FFd(Other.Release()) {}

TFileDescriptor& TFileDescriptor::operator=(TFileDescriptor&& Other) noexcept {
    // Without this test a self-assignment would close the very descriptor it is meant to keep.
    if (this != &Other) {
        Close();
        FFd = Other.Release();
    }
    return *this;
}

TFileDescriptor::~TFileDescriptor() {
    Close();
}

int TFileDescriptor::Release() noexcept {
    return std::exchange(FFd, -1);
}

int TFileDescriptor::Close() noexcept {
    if (FFd < 0)
        return 0;
    // Release empties the object before the result is known, so no path can close the number
    // twice. An interrupted close is not repeated: Linux has already freed the number, and another
    // thread may have been given it.
    if (::close(Release()) != 0 && errno != EINTR)
        return errno;
    return 0;
}

TFileDescriptor TryOpenFile(const std::string& Path, int Flags, unsigned Mode) {
    return TFileDescriptor(Retried([&] { return ::open(Path.c_str(), Flags | O_CLOEXEC, Mode); }));
}

TFileDescriptor OpenPlainFile(const std::string& Path, int Flags, unsigned Mode) {
    TFileDescriptor file = TryOpenFile(Path, Flags | O_NONBLOCK | O_NOCTTY, Mode);
    if (!file.IsOpen()) {
        // The check below makes system calls of its own that may overwrite errno, so the open's
        // error is saved first. If the check finds nothing to refuse, that saved error is raised.
        const int error = errno;
        CheckPlainFileOrAbsent(Path, (Flags & O_NOFOLLOW) == 0);
        throw EInOutError(Path, error);
    }
    struct stat st {};
    // Asks the open descriptor, not the path, so the answer holds for the file actually opened
    // even if the path is replaced meanwhile. Each throw from here on closes it through the
    // destructor of file.
    if (::fstat(file.Get(), &st) != 0)
        throw EInOutError(Path, errno);
    if (!S_ISREG(st.st_mode))
        throw EInOutError(Path, NotAPlainFileReason(st.st_mode));
    if (::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK) != 0)
        throw EInOutError(Path, errno);
    return file;
}

std::size_t ReadSome(int Fd, void* Buffer, std::size_t Count, const std::string& Path) {
    const ssize_t n = Retried([&] { return ::read(Fd, Buffer, Count); });
    if (n < 0)
        throw EInOutError(Path, errno);
    return static_cast<std::size_t>(n);
}

std::size_t ReadFull(int Fd, void* Buffer, std::size_t Count, const std::string& Path) {
    auto* bytes = static_cast<char*>(Buffer);
    std::size_t done = 0;
    // With Count 100, reads of 60 and 40 bytes return 100, while 60 and then 0 return 60; a short
    // result therefore means the end of the file.
    while (done < Count) {
        const std::size_t n = ReadSome(Fd, bytes + done, Count - done, Path);
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

std::size_t ReadAt(int Fd, void* Buffer, std::size_t Count, std::int64_t Offset,
                   const std::string& Path) {
    auto* bytes = static_cast<char*>(Buffer);
    std::size_t done = 0;
    while (done < Count) {
        // Each round moves both the buffer position and the file offset by done: at Offset 1000,
        // after 300 bytes, the next call reads from 1300.
        const ssize_t n = Retried([&] {
            return ::pread(Fd, bytes + done, Count - done,
                           static_cast<off_t>(Offset + static_cast<std::int64_t>(done)));
        });
        if (n < 0)
            throw EInOutError(Path, errno);
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void WriteAll(int Fd, const char* Data, std::size_t Count, const std::string& Path) {
    while (Count > 0) {
        // 600 KiB goes out as 256, 256 and 88 KiB when each call takes all it is given; after a
        // shorter write the loop goes on from the first byte not taken.
        const ssize_t n =
            Retried([&] { return ::write(Fd, Data, std::min(Count, MostBytesPerWrite)); });
        if (n < 0)
            throw EInOutError(Path, errno);
        // Without this a write that keeps moving nothing would loop forever.
        if (n == 0)
            throw EInOutError(Path, ENOSPC);
        Data += n;
        Count -= static_cast<std::size_t>(n);
    }
}

int DataSync(int Fd) {
    // Only an interruption is retried; any other failure is returned as the errno value and does
    // not raise.
    return Retried([&] { return ::fdatasync(Fd); }) == 0 ? 0 : errno;
}
