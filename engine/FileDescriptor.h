#pragma once
// An open file descriptor owned on every path, and the system calls on descriptors that every
// other part of the engine goes through: each retries a call an interrupting signal cut short
// and loops over partial transfers, so no second copy of those loops exists.

#include <cstddef>
#include <cstdint>
#include <string>

// Owns one descriptor and closes it when destroyed (ignoring the result: callers that must
// know whether closing failed call Close). Move-only; -1 means none.
class TFileDescriptor {
public:
    TFileDescriptor() = default;
    explicit TFileDescriptor(int Fd) noexcept
        : FFd(Fd) {}
    TFileDescriptor(TFileDescriptor&& Other) noexcept;
    TFileDescriptor& operator=(TFileDescriptor&& Other) noexcept;
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    ~TFileDescriptor();

    int Get() const { return FFd; }
    bool IsOpen() const { return FFd >= 0; }
    // Gives the descriptor up without closing it; the object holds none afterwards.
    int Release() noexcept;
    // Closes the descriptor now: 0, or the system's error (a close cut short by a signal has
    // closed the descriptor all the same and counts as done). The object holds none afterwards.
    int Close() noexcept;

private:
    int FFd = -1;
};

// Opens Path with Flags (O_CLOEXEC added) and Mode, retrying an open an interrupting signal cut
// short. An empty descriptor, with errno set, when it cannot be opened.
TFileDescriptor TryOpenFile(const std::string& Path, int Flags, unsigned Mode = 0666);

// Opens the regular file Path with Flags and Mode, without waiting (a FIFO or device is
// refused before it could make the open block, a terminal never becomes the controlling one),
// and turns blocking back on. Raises EInOutError naming Path: NotAPlainFileReason for anything
// but a regular file (also for a symbolic link when Flags holds O_NOFOLLOW), else the
// system's reason.
TFileDescriptor OpenPlainFile(const std::string& Path, int Flags, unsigned Mode = 0666);

// Reads up to Count bytes from Fd with one read call (retried when a signal cut it short):
// fewer than asked when fewer are at hand, 0 at the end of the file. Raises EInOutError naming
// Path on failure.
std::size_t ReadSome(int Fd, void* Buffer, std::size_t Count, const std::string& Path);

// Reads Count bytes from Fd, looping over partial reads; fewer only at the end of the file.
// Raises EInOutError naming Path on failure.
std::size_t ReadFull(int Fd, void* Buffer, std::size_t Count, const std::string& Path);

// Reads up to Count bytes at Offset of Fd into Buffer, without moving the descriptor's offset,
// looping over partial reads; fewer only at the end of the file. Raises EInOutError naming
// Path on failure.
std::size_t ReadAt(int Fd, void* Buffer, std::size_t Count, std::int64_t Offset,
                   const std::string& Path);

// The most bytes one write call hands the kernel. The page cache takes a write into pages
// grouped as large as the write; groups of at most this size are what the system's own tools
// produce and free, so the memory for them is at hand, where larger ones cost a fresh
// allocation of contiguous memory on almost every write.
inline constexpr std::size_t MostBytesPerWrite = 256 << 10;

// Writes all Count bytes of Data to Fd, looping over partial writes, at most MostBytesPerWrite
// per call; raises EInOutError naming Path on failure (a write that moves nothing as "no space
// left").
void WriteAll(int Fd, const char* Data, std::size_t Count, const std::string& Path);

// Forces Fd's data to the disk: 0, or the system's error.
int DataSync(int Fd);
