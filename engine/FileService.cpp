/*
 * Gives sequential, block-buffered access to regular files through TBlockFile, along with path
 * checks, stamps and path normalising. An object either reads or writes: FBuffer holds bytes read
 * ahead between FBegin and FEnd, or bytes waiting to be written from 0 to FEnd. Written data
 * passes through Put to WriteAll and then Appended, which reports it to a TBackgroundSync or
 * starts disk writes itself. Sync forces the data to the disk, and Close writes out what still
 * waits. Destruction alone drops those bytes, so a writer has to call Close and let it succeed.
 */
#include "FileService.h"

#include "BackgroundSync.h"
#include "Errors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::size_t DefaultDiskBufferSize = 256 * 1024;
// How much a writer lets pile up in the page cache before it asks the kernel to write it out.
constexpr std::int64_t WritebackStep = 8 << 20;

// 0 means no override. Atomic, so it may be set while other threads open files; an object keeps
// the capacity it was built with.
std::atomic<std::size_t> DiskBufferOverride{0};

// Forces Fd's data to the disk; 0 or the system's error.
int DataSync(int Fd) {
    int result;
    do
        result = ::fdatasync(Fd);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

// Raises the reason for refusing Path when something other than a regular file stands there.
void RefuseIfNotPlain(const std::string& Path, bool FollowLinks) {
    struct stat st {};
    const int found = FollowLinks ? ::stat(Path.c_str(), &st) : ::lstat(Path.c_str(), &st);
    if (found == 0 && !S_ISREG(st.st_mode))
        throw EInOutError(Path, NotAPlainFileReason(st.st_mode));
}

// Opens Path with Flags plus O_NONBLOCK, so that a FIFO or device cannot make the open wait,
// accepts only a regular file, then turns blocking back on. Refusals name Path.
int OpenPlainFile(const std::string& Path, int Flags, mode_t Mode = 0666) {
    int fd;
    do {
        fd = ::open(Path.c_str(), Flags | O_NONBLOCK | O_CLOEXEC, Mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        // With O_NOFOLLOW the link itself is examined, so a refused link is named as one instead
        // of giving the open's less clear error.
        RefuseIfNotPlain(Path, (Flags & O_NOFOLLOW) == 0);
        throw EInOutError(Path, error);
    }
    struct stat st {};
    int error = 0;
    // The descriptor is a bare int here, so each failing branch has to close it before raising.
    // The error is stored first, as close may change errno.
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EInOutError(Path, NotAPlainFileReason(st.st_mode));
    } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    if (error != 0) {
        ::close(fd);
        throw EInOutError(Path, error);
    }
    return fd;
}

} // namespace

void WriteAll(int Fd, const char* Data, std::size_t Count, const std::string& Path) {
    while (Count > 0) {
        const ssize_t n = ::write(Fd, Data, Count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EInOutError(Path, errno);
        }
        // Treated as a full disk, since retrying a write that moves nothing might never end.
        if (n == 0)
            throw EInOutError(Path, ENOSPC);
        Data += n;
        Count -= static_cast<std::size_t>(n);
    }
}

bool FileExists(const std::string& Path) {
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& Path) {
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileIsReadOnly(const std::string& Path) {
    struct stat st {};
    // Tests the owner's permission bit, not this process's actual access; a missing path is not
    // read-only.
    return ::stat(Path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

bool DeleteFile(const std::string& Path) {
    return ::unlink(Path.c_str()) == 0;
}

bool IsSameFile(const std::string& A, const std::string& B) {
    struct stat a {
    }, b{};
    return ::stat(A.c_str(), &a) == 0 && ::stat(B.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

namespace {

TFileStamp StampOf(const struct stat& St) {
    TFileStamp stamp;
    stamp.Device = St.st_dev;
    stamp.Inode = St.st_ino;
    stamp.Size = St.st_size;
    stamp.ModifiedNs =
        static_cast<std::int64_t>(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
    stamp.ChangedNs =
        static_cast<std::int64_t>(St.st_ctim.tv_sec) * 1000000000 + St.st_ctim.tv_nsec;
    // SameContents does not compare the mode or the owners; changing them moves the ctime, which
    // it does compare.
    stamp.Mode = St.st_mode;
    stamp.Owner = St.st_uid;
    stamp.Group = St.st_gid;
    return stamp;
}

} // namespace

bool SameContents(const TFileStamp& Before, const TFileStamp& After) {
    return Before.Device == After.Device && Before.Inode == After.Inode &&
           Before.Size == After.Size && Before.ModifiedNs == After.ModifiedNs &&
           Before.ChangedNs == After.ChangedNs;
}

TFileStamp FileStampByName(const std::string& Path) {
    struct stat st {};
    if (::stat(Path.c_str(), &st) != 0)
        throw EInOutError(Path, errno);
    return StampOf(st);
}

std::string NotAPlainFileReason(unsigned Mode) {
    const char* kind = "особый файл";
    if (S_ISLNK(Mode))
        kind = "символическая ссылка";
    else if (S_ISFIFO(Mode))
        kind = "именованный канал";
    else if (S_ISDIR(Mode))
        kind = "каталог";
    else if (S_ISCHR(Mode) || S_ISBLK(Mode))
        kind = "устройство";
    else if (S_ISSOCK(Mode))
        kind = "сокет";
    return std::string("это ") + kind + ", а не обычный файл";
}

std::string NotAFileToReadReason(const std::string& Path) {
    struct stat st {};
    if (::stat(Path.c_str(), &st) != 0)
        return SystemErrorText(errno);
    return S_ISREG(st.st_mode) ? std::string() : NotAPlainFileReason(st.st_mode);
}

void CheckPlainFileOrAbsent(const std::string& Path) {
    RefuseIfNotPlain(Path, false);
}

std::size_t DiskBufferSize() {
    const std::size_t size = DiskBufferOverride.load();
    // Never 0, which the reading loops rely on: with an empty buffer area Fill could not tell a
    // full read from the end of the file.
    return size ? size : DefaultDiskBufferSize;
}

void SetDiskBufferSize(std::size_t Size) {
    DiskBufferOverride.store(Size);
}

TBlockFile::TBlockFile(std::string Path, int Fd, bool Writing)
    : FPath(std::move(Path))
    , FFd(Fd)
    , FWriting(Writing)
    , FBuffer(std::make_unique_for_overwrite<char[]>(DiskBufferSize()))
    , FCapacity(DiskBufferSize()) {}

TBlockFile TBlockFile::OpenRead(const std::string& Path) {
    const int fd = OpenPlainFile(Path, O_RDONLY);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return TBlockFile(Path, fd, false);
}

TBlockFile TBlockFile::Create(const std::string& Path) {
    // The file is opened without O_TRUNC and cut only once it is known to be regular and not a
    // link. If the cut fails, the destructor of file closes the descriptor.
    TBlockFile file(Path, OpenPlainFile(Path, O_WRONLY | O_CREAT | O_NOFOLLOW), true);
    if (::ftruncate(file.FFd, 0) != 0)
        throw EInOutError(Path, errno);
    return file;
}

// The returned object owns Fd from here on and will close it. Unlike Create, this neither checks
// what Fd is nor cuts its contents.
TBlockFile TBlockFile::AdoptForWriting(const std::string& Path, int Fd) {
    return TBlockFile(Path, Fd, true);
}

TFileStamp TBlockFile::Stamp() const {
    struct stat st {};
    if (::fstat(FFd, &st) != 0)
        throw EInOutError(FPath, errno);
    return StampOf(st);
}

// Other is left with descriptor -1, so its reads and writes raise EBADF and its destructor closes
// nothing. The background output number moves along, so a registered file stays registered.
TBlockFile::TBlockFile(TBlockFile&& Other) noexcept
    : FPath(std::move(Other.FPath))
    , FFd(std::exchange(Other.FFd, -1))
    , FWriting(Other.FWriting)
    , FBuffer(std::move(Other.FBuffer))
    , FCapacity(Other.FCapacity)
    , FBegin(Other.FBegin)
    , FEnd(Other.FEnd)
    , FEof(Other.FEof)
    , FWritten(Other.FWritten)
    , FWritebackFrom(Other.FWritebackFrom)
    , FWrittenBack(Other.FWrittenBack)
    , FWriteBackError(Other.FWriteBackError)
    , FBackground(Other.FBackground)
    , FBackgroundOutput(Other.FBackgroundOutput) {}

TBlockFile& TBlockFile::operator=(TBlockFile&& Other) noexcept {
    if (this != &Other) {
        // Closes the file held until now without writing out its buffer; Close it first if those
        // bytes matter.
        Release();
        FPath = std::move(Other.FPath);
        FFd = std::exchange(Other.FFd, -1);
        FWriting = Other.FWriting;
        FBuffer = std::move(Other.FBuffer);
        FCapacity = Other.FCapacity;
        FBegin = Other.FBegin;
        FEnd = Other.FEnd;
        FEof = Other.FEof;
        FWritten = Other.FWritten;
        FWritebackFrom = Other.FWritebackFrom;
        FWrittenBack = Other.FWrittenBack;
        FWriteBackError = Other.FWriteBackError;
        FBackground = Other.FBackground;
        FBackgroundOutput = Other.FBackgroundOutput;
    }
    return *this;
}

TBlockFile::~TBlockFile() {
    Release();
}

void TBlockFile::Release() noexcept {
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}

std::size_t TBlockFile::ReadSome(char* Data, std::size_t Count) {
    if (FEof)
        return 0;
    for (;;) {
        const ssize_t n = ::read(FFd, Data, Count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EInOutError(FPath, errno);
        }
        // Remembered, so no further read is made after the end, even if the file grows later.
        // Callers must not pass a Count of 0, which would look like the end.
        FEof = n == 0;
        return static_cast<std::size_t>(n);
    }
}

bool TBlockFile::Fill() {
    FBegin = 0;
    FEnd = ReadSome(FBuffer.get(), FCapacity);
    return FEnd > 0;
}

// Returns fewer than Count bytes only at the end of the file. Raises EBADF on a closed object or
// one opened for writing.
std::size_t TBlockFile::Read(void* Buffer, std::size_t Count) {
    if (FFd < 0 || FWriting)
        throw EInOutError(FPath, EBADF);
    auto* out = static_cast<char*>(Buffer);
    std::size_t done = 0;
    while (done < Count) {
        // A large request skips the buffer and its extra copy. With a 256 KiB capacity and 600 KiB
        // asked, a direct read that yields 400 leaves 200, which is less than the capacity, so
        // Fill reads a block and 200 KiB is copied from it.
        if (FBegin == FEnd && Count - done >= FCapacity) {
            const std::size_t n = ReadSome(out + done, Count - done);
            if (n == 0)
                break;
            done += n;
            continue;
        }
        if (FBegin == FEnd && !Fill())
            break;
        const std::size_t n = std::min(Count - done, FEnd - FBegin);
        std::memcpy(out + done, FBuffer.get() + FBegin, n);
        FBegin += n;
        done += n;
    }
    return done;
}

std::size_t TBlockFile::ReadDirect(char* Buffer, std::size_t Count) {
    if (FFd < 0 || FWriting)
        throw EInOutError(FPath, EBADF);
    // Bytes that Read or AtEnd already fetched come first; the descriptor stands past them, so
    // skipping them would lose data. The rest goes straight into the caller's memory.
    const std::size_t held = std::min(Count, FEnd - FBegin);
    std::memcpy(Buffer, FBuffer.get() + FBegin, held);
    FBegin += held;
    std::size_t done = held;
    while (done < Count && !FEof) {
        const ssize_t n = ::read(FFd, Buffer + done, Count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EInOutError(FPath, errno);
        FEof = n == 0;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool TBlockFile::AtEnd() {
    if (FFd < 0 || FWriting)
        throw EInOutError(FPath, EBADF);
    // The end shows only when a read returns nothing, so an empty buffer is refilled here. The
    // bytes fetched stay for the next read.
    return FBegin == FEnd && !Fill();
}

void TBlockFile::Write(const void* Buffer, std::size_t Count) {
    if (FFd < 0 || !FWriting)
        throw EInOutError(FPath, EBADF);
    const auto* in = static_cast<const char*>(Buffer);
    // With capacity 262144 and 200000 bytes waiting, another 100000 do not fit: the 200000 are
    // written and the new bytes start the buffer afresh. A block of at least the capacity goes out
    // directly, after the flush, which keeps the order.
    if (FEnd + Count > FCapacity) {
        Flush();
        if (Count >= FCapacity) {
            Put(in, Count);
            return;
        }
    }
    std::memcpy(FBuffer.get() + FEnd, in, Count);
    FEnd += Count;
}

void TBlockFile::WriteDirect(const char* Buffer, std::size_t Count) {
    if (FFd < 0 || !FWriting)
        throw EInOutError(FPath, EBADF);
    // Buffered bytes precede these in the file, so they have to be written first.
    Flush();
    Put(Buffer, Count);
}

// The one place that counts sequential output. A file with a background syncer leaves starting the
// disk writes to it.
void TBlockFile::Appended(std::size_t Count) {
    FWritten += static_cast<std::int64_t>(Count);
    if (FBackground)
        FBackground->Written(FBackgroundOutput, static_cast<std::int64_t>(Count));
    else
        StartWriteback();
}

// Writes at a given place without moving the descriptor's offset, the buffer or FWritten. It needs
// a background syncer, because StartWriteback tracks sequential output only.
void TBlockFile::WriteAt(const char* Buffer, std::size_t Count, std::int64_t Offset) {
    if (FFd < 0 || !FWriting || !FBackground)
        throw EInOutError(FPath, EBADF);
    for (std::size_t done = 0; done < Count;) {
        const ssize_t n =
            ::pwrite(FFd, Buffer + done, Count - done, Offset + static_cast<std::int64_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EInOutError(FPath, n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    // Reported once all Count bytes are written; a failure part way raises without reporting any.
    FBackground->Written(FBackgroundOutput, static_cast<std::int64_t>(Count));
}

void TBlockFile::SyncInBackground(TBackgroundSync& Sync) {
    if (FFd < 0 || !FWriting)
        throw EInOutError(FPath, EBADF);
    // Only a pointer is kept, so Sync must outlive this object's later writes and syncs. Bytes put
    // out before this call are not reported to it.
    FBackground = &Sync;
    FBackgroundOutput = Sync.Add(FFd, FPath);
}

void TBlockFile::WritesDone() {
    // The flush comes first so that the last bytes are reported before the output is declared
    // complete.
    Flush();
    if (FBackground)
        FBackground->Completed(FBackgroundOutput);
}

void TBlockFile::Put(const char* Data, std::size_t Count) {
    WriteAll(FFd, Data, Count, FPath);
    Appended(Count);
}

// Starts the disk writes of what piled up since the last call, then waits for those started
// the time before: the copy goes on while the disk works, at the disk's pace, and never more
// than two steps of the file wait in the page cache for the disk (so Sync is quick). A write
// error met here is kept for Sync to raise.
void TBlockFile::StartWriteback() {
    // With both marks at 0, reaching 8 MiB starts writing 0-8. Reaching 16 MiB starts 8-16 and
    // waits for 0-8, after which FWrittenBack is 8 MiB and FWritebackFrom 16 MiB.
    if (FWritten - FWritebackFrom < WritebackStep)
        return;
    WriteBack(FWritebackFrom, FWritten - FWritebackFrom, SYNC_FILE_RANGE_WRITE);
    if (FWritebackFrom > FWrittenBack)
        WriteBack(FWrittenBack, FWritebackFrom - FWrittenBack,
                  SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    FWrittenBack = FWritebackFrom;
    FWritebackFrom = FWritten;
}

// The system reports a write error to one caller only, and these calls are among them.
void TBlockFile::WriteBack(std::int64_t Offset, std::int64_t Count, unsigned Flags) {
    if (::sync_file_range(FFd, Offset, Count, Flags) == 0)
        return;
    const int error = errno;
    // These say the file or its file system cannot do this, not that data was lost; Sync still
    // forces everything with fdatasync. Of real errors only the first is kept.
    const bool unsupported =
        error == EINVAL || error == ENOSYS || error == ESPIPE || error == EOPNOTSUPP;
    if (!unsupported && error != EINTR && !FWriteBackError)
        FWriteBackError = error;
}

int TBlockFile::Handle() {
    if (FFd < 0)
        throw EInOutError(FPath, EBADF);
    if (FWriting)
        Flush();
    // The descriptor stays owned by this object. When reading, its offset may be ahead of what
    // Read has returned by the bytes still buffered.
    return FFd;
}

void TBlockFile::Flush() {
    // Emptied before writing, so a later call after a failure does not write the same bytes again,
    // part of which may already be in the file.
    const std::size_t waiting = std::exchange(FEnd, 0);
    Put(FBuffer.get(), waiting);
}

void TBlockFile::Sync() {
    if (FFd < 0 || !FWriting)
        throw EInOutError(FPath, EBADF);
    Flush();
    // Forced already, after its last write, by the background syncer: nothing to wait for.
    if (FBackground && FBackground->OnDisk(FBackgroundOutput))
        return;
    const int error = DataSync(FFd);
    if (error)
        throw EInOutError(FPath, error);
    // Checked even when fdatasync succeeds, because the earlier writeback call may have used up
    // the only report of the error.
    if (FWriteBackError)
        throw EInOutError(FPath, FWriteBackError);
}

void TBlockFile::Close() {
    if (FFd < 0)
        return;
    // Taken out first, so the object counts as closed even if this raises, and a second Close does
    // nothing. That is why the waiting bytes go to WriteAll directly: Flush would use the cleared
    // FFd.
    const int fd = std::exchange(FFd, -1);
    if (FWriting) {
        try {
            const std::size_t waiting = std::exchange(FEnd, 0);
            WriteAll(fd, FBuffer.get(), waiting, FPath);
        } catch (...) {
            ::close(fd);
            throw;
        }
    }
    // On Linux an interrupted close has already freed the descriptor, so it counts as done.
    if (::close(fd) != 0 && errno != EINTR)
        throw EInOutError(FPath, errno);
}

// Works on the text alone, so the path need not exist and links are not resolved. From /home/u,
// "./a//b/" becomes "/home/u/a/b/". An empty Path gives the current directory with a slash at the
// end.
std::string AbsolutePath(const std::string& Path) {
    std::string joined = Path;
    if (!Path.starts_with('/')) {
        const std::string cwd = std::filesystem::current_path().string();
        joined = cwd + "/" + Path;
    }
    std::string result;
    std::string_view rest = joined;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        // ".." is kept as it is: after a symbolic link it leads to the parent of the link's
        // target, so dropping it with the name before it could name another place.
        if (piece.empty() || piece == ".")
            continue;
        result += '/';
        result += piece;
    }
    // The first case turns "/" or "/." into the root. The second keeps a final slash, which makes
    // the system require a directory there.
    if (result.empty() || (joined.ends_with('/') && !result.ends_with('/')))
        result += '/';
    return result;
}
