/*
 * Moves bytes between callers and one descriptor through a single buffer: a reader's unread bytes
 * lie between FBegin and FEnd, a writer's waiting bytes below FEnd. Write, WriteDirect and Flush
 * end in Put, which writes to the descriptor and passes the new range to Appended; that either
 * informs the background syncer or paces the disk writes itself. WriteAt and CopyAt go past the
 * buffer at offsets of their own and need SyncInBackground first. Disk errors met while pacing
 * wait for Sync to raise them, so bytes that must survive need Sync before Close, which flushes
 * without forcing anything to the disk.
 */
#include "BlockFile.h"

#include "BackgroundSync.h"

#include "Errors.h"
#include "KernelCopy.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::size_t DefaultDiskBufferSize = 256 * 1024;
// How much a writer lets pile up in the page cache before it asks the kernel to write it out.
constexpr std::int64_t WritebackStep = 8 << 20;

// 0 stands for no override. A block file copies the size into FCapacity when it is made, so a
// change reaches files opened later, not those already open.
std::atomic<std::size_t> DiskBufferOverride{0};

} // namespace

std::size_t DiskBufferSize() {
    // Loaded once, so that the value tested is the value returned even if another thread stores in
    // between.
    const std::size_t size = DiskBufferOverride.load();
    return size ? size : DefaultDiskBufferSize;
}

void SetDiskBufferSize(std::size_t Size) {
    DiskBufferOverride.store(Size);
}

// FFd is the descriptor the calls use, FOwned the one to close: for WriterOn they differ, FOwned
// being empty.
TBlockFile::TBlockFile(std::string Path, TFileDescriptor Owned, int Fd, bool Writing)
    : FPath(std::move(Path))
    , FOwned(std::move(Owned))
    , FFd(Fd)
    , FWriting(Writing)
    , FCapacity(DiskBufferSize()) {}

// The bytes start uninitialized, which is enough because nothing at or past FEnd is read from the
// buffer.
char* TBlockFile::OwnBuffer() {
    if (!FBuffer)
        FBuffer = std::make_unique_for_overwrite<char[]>(FCapacity);
    return FBuffer.get();
}

TBlockFile TBlockFile::OpenRead(const std::string& Path) {
    TFileDescriptor file = OpenPlainFile(Path, O_RDONLY);
    // Fetched before the constructor call: arguments are evaluated in no fixed order, so Get()
    // beside the move could ask an emptied descriptor.
    const int fd = file.Get();
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return TBlockFile(Path, std::move(file), fd, false);
}

TBlockFile TBlockFile::Create(const std::string& Path) {
    // O_RDWR lets ReadBack read what was written. There is no O_TRUNC here: the old content goes
    // in the ftruncate below, after OpenPlainFile has accepted the file.
    TFileDescriptor file = OpenPlainFile(Path, O_RDWR | O_CREAT | O_NOFOLLOW);
    const int fd = file.Get();
    if (::ftruncate(fd, 0) != 0)
        throw EInOutError(Path, errno);
    return TBlockFile(Path, std::move(file), fd, true);
}

TBlockFile TBlockFile::WriterOn(const std::string& Path, int Fd) {
    return TBlockFile(Path, TFileDescriptor(), Fd, true);
}

TFileStamp TBlockFile::Stamp() const {
    return FileStampOf(FFd, FPath);
}

// The source's FFd becomes -1, which makes it closed: CheckOpen then raises and Close returns at
// once. The lock lives on the heap because a mutex itself cannot move; no other thread may be
// using either file meanwhile.
TBlockFile::TBlockFile(TBlockFile&& Other) noexcept
    : FPath(std::move(Other.FPath))
    , FOwned(std::move(Other.FOwned))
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
    , FSynced(Other.FSynced)
    , FWriteBackError(Other.FWriteBackError)
    , FBackground(Other.FBackground)
    , FBackgroundOutput(Other.FBackgroundOutput)
    , FWriteLock(std::move(Other.FWriteLock)) {}

TBlockFile& TBlockFile::operator=(TBlockFile&& Other) noexcept {
    if (this != &Other) {
        FPath = std::move(Other.FPath);
        FOwned = std::move(Other.FOwned);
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
        FSynced = Other.FSynced;
        FWriteBackError = Other.FWriteBackError;
        FBackground = Other.FBackground;
        FBackgroundOutput = Other.FBackgroundOutput;
        FWriteLock = std::move(Other.FWriteLock);
    }
    return *this;
}

// Closed, moved-from and opened for the other direction all give the same EBADF.
void TBlockFile::CheckOpen(bool Writing) const {
    if (FFd < 0 || FWriting != Writing)
        throw EInOutError(FPath, EBADF);
}

// The first empty read sets FEof, and later calls return 0 without asking the system, so bytes
// appended to the file after that are not seen.
std::size_t TBlockFile::ReadSome(char* Data, std::size_t Count) {
    if (FEof)
        return 0;
    const std::size_t n = ::ReadSome(FFd, Data, Count, FPath);
    FEof = n == 0;
    return n;
}

// Call it with nothing left unread: the new block overwrites the buffer from its start.
bool TBlockFile::Fill() {
    FBegin = 0;
    FEnd = ReadSome(OwnBuffer(), FCapacity);
    return FEnd > 0;
}

std::size_t TBlockFile::Read(void* Buffer, std::size_t Count) {
    CheckOpen(false);
    auto* out = static_cast<char*>(Buffer);
    std::size_t done = 0;
    while (done < Count) {
        // With a 256 KiB buffer holding 100 KiB, a request for 600 KiB first takes those 100, then
        // asks for the other 500 straight into the caller's memory. Should that read bring 300,
        // the last 200 are less than a buffer and come through Fill.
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
    CheckOpen(false);
    const std::size_t held = std::min(Count, FEnd - FBegin);
    if (held > 0)
        std::memcpy(Buffer, FBuffer.get() + FBegin, held);
    FBegin += held;
    // After the end was met, what was held is the whole answer and no system call is made.
    if (held == Count || FEof)
        return held;
    const std::size_t read = ReadFull(FFd, Buffer + held, Count - held, FPath);
    // A short count here means the end. Asked for 100 bytes with 30 held, a read of 50 out of 70
    // sets FEof and the call returns 80.
    FEof = read < Count - held;
    return held + read;
}

// Leaves FBegin, FEnd and FEof alone, so it does not disturb a sequential read of the same file.
std::size_t TBlockFile::ReadAt(void* Buffer, std::size_t Count, std::int64_t Offset) {
    CheckOpen(false);
    return ::ReadAt(FFd, Buffer, Count, Offset, FPath);
}

void TBlockFile::WillRead(std::int64_t Offset, std::int64_t Count) {
    CheckOpen(false);
    ::posix_fadvise(FFd, Offset, Count, POSIX_FADV_WILLNEED);
}

std::size_t TBlockFile::ReadBack(void* Buffer, std::size_t Count, std::int64_t Offset) {
    CheckOpen(true);
    return ::ReadAt(FFd, Buffer, Count, Offset, FPath);
}

bool TBlockFile::AtEnd() {
    CheckOpen(false);
    // May read a block to find out; the bytes stay buffered for the next Read, so Source must not
    // be handed to CopyFrom right after a false answer.
    return FBegin == FEnd && !Fill();
}

void TBlockFile::Write(const void* Buffer, std::size_t Count) {
    CheckOpen(true);
    const auto* in = static_cast<const char*>(Buffer);
    // With 200 KiB waiting in a 256 KiB buffer, 56 more still fit and stay there; 57 would first
    // flush the 200 and then wait alone. The flush comes before a large block too, which keeps the
    // bytes in order.
    if (FEnd + Count > FCapacity) {
        Flush();
        if (Count >= FCapacity) {
            Put(in, Count);
            return;
        }
    }
    std::memcpy(OwnBuffer() + FEnd, in, Count);
    FEnd += Count;
}

void TBlockFile::WriteDirect(const char* Buffer, std::size_t Count) {
    CheckOpen(true);
    Flush();
    Put(Buffer, Count);
}

std::optional<std::size_t> TBlockFile::CopyFrom(TBlockFile& Source, std::size_t Count) {
    CheckOpen(true);
    Source.CheckOpen(false);
    assert(Source.FBegin == Source.FEnd); // the kernel copies from the descriptor's offset
    // The kernel appends at the descriptor's offset, so the bytes waiting in the buffer must be
    // there first.
    Flush();
    const std::optional<std::size_t> copied =
        KernelCopy(Source.FFd, FFd, Count, Source.FPath, FPath);
    if (copied)
        Appended(*copied);
    return copied;
}

// Counts bytes appended at the writer's own offset, so the old FWritten is where the new range
// begins. WriteAt and CopyAt report their ranges themselves and leave FWritten as it is.
void TBlockFile::Appended(std::size_t Count) {
    const std::int64_t offset = FWritten;
    FWritten += static_cast<std::int64_t>(Count);
    if (FBackground)
        FBackground->Written(FBackgroundOutput, offset, static_cast<std::int64_t>(Count));
    else
        StartWriteback();
}

void TBlockFile::WriteAt(const char* Buffer, std::size_t Count, std::int64_t Offset) {
    CheckOpen(true);
    // The lock below exists only once SyncInBackground has made it.
    if (!FBackground)
        throw EInOutError(FPath, EBADF);
    // One writer in the file at a time, the others asleep here. The kernel takes the file's lock
    // for every buffered write anyway, and its waiters spin while the holder runs: also while
    // the holder waits for memory, as a virtual machine's may, every waiter burning a processor.
    const std::lock_guard lock(*FWriteLock);
    for (std::size_t done = 0; done < Count;) {
        const ssize_t n = ::pwrite(FFd, Buffer + done, std::min(Count - done, MostBytesPerWrite),
                                   Offset + static_cast<std::int64_t>(done));
        // An interrupted call wrote nothing and is repeated; a short one continues at done. A
        // result of 0 is raised as a full disk, since repeating it could loop forever.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EInOutError(FPath, n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    // Reported once the whole range is written; a failure halfway raises without reporting the
    // part before it.
    FBackground->Written(FBackgroundOutput, Offset, static_cast<std::int64_t>(Count));
}

std::optional<std::size_t> TBlockFile::CopyAt(TBlockFile& Source, std::int64_t From,
                                              std::size_t Count, std::int64_t Offset) {
    CheckOpen(true);
    Source.CheckOpen(false);
    if (!FBackground)
        throw EInOutError(FPath, EBADF);
    // Shares WriteAt's lock, so copies and positioned writes to this file take turns. One call may
    // copy less than Count, and just that much is reported below.
    const std::lock_guard lock(*FWriteLock);
    const std::optional<std::size_t> copied =
        KernelCopyAt(Source.FFd, From, FFd, Offset, Count, Source.FPath, FPath);
    if (copied && *copied > 0)
        FBackground->Written(FBackgroundOutput, Offset, static_cast<std::int64_t>(*copied));
    return copied;
}

// Call it before other threads use the writer: they read these fields without a lock.
void TBlockFile::SyncInBackground(TBackgroundSync& Sync) {
    CheckOpen(true);
    FBackground = &Sync;
    FBackgroundOutput = Sync.Add(FFd, FPath);
    FWriteLock = std::make_unique<std::mutex>();
}

void TBlockFile::WritesDone() {
    // The buffered tail must be reported through Written before the syncer hears that the file is
    // complete.
    Flush();
    if (FBackground)
        FBackground->Completed(FBackgroundOutput);
}

void TBlockFile::Put(const char* Data, std::size_t Count) {
    // If this raises, FWritten has not moved and nothing is reported.
    WriteAll(FFd, Data, Count, FPath);
    Appended(Count);
}

// Starts the disk writes of what piled up since the last call, then waits for those started
// the time before: the copy goes on while the disk works, at the disk's pace, and never more
// than two steps of the file wait in the page cache for the disk (so Sync is quick). A write
// error met here is kept for Sync to raise.
void TBlockFile::StartWriteback() {
    if (FWritten - FWritebackFrom < WritebackStep)
        return;
    // At 8 MiB written, bytes 0 to 8 are started and nothing is awaited. At 16, bytes 8 to 16 are
    // started, then 0 to 8 awaited, leaving FWrittenBack at 8 and FWritebackFrom at 16.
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
    const bool unsupported =
        error == EINVAL || error == ENOSYS || error == ESPIPE || error == EOPNOTSUPP;
    // A file system without this call is no disk error, as Sync still forces the data out. Of real
    // errors the first is kept.
    if (!unsupported && error != EINTR && !FWriteBackError)
        FWriteBackError = error;
}

void TBlockFile::Flush() {
    // Emptied before the write, so that after a failure a later Flush or Close does not write the
    // same bytes again.
    const std::size_t waiting = std::exchange(FEnd, 0);
    Put(FBuffer.get(), waiting);
}

void TBlockFile::Sync() {
    CheckOpen(true);
    Flush();
    // With a background syncer, whatever it forced to the disk after the last write (also one
    // made by WriteAt) needs no second wait; without one, nothing written since the last Sync.
    const bool onDisk = FBackground ? FBackground->OnDisk(FBackgroundOutput) : FSynced == FWritten;
    // FSynced starts at -1, so the first Sync of an empty file without a syncer still reaches the
    // disk.
    if (!onDisk) {
        if (const int error = DataSync(FFd))
            throw EInOutError(FPath, error);
    }
    // Checked even when no wait was needed, and not cleared, so a repeated Sync raises it again.
    if (FWriteBackError)
        throw EInOutError(FPath, FWriteBackError);
    FSynced = FWritten;
}

void TBlockFile::Close() {
    if (FFd < 0)
        return;
    // Cleared first, so that a second Close does nothing even if this one raises.
    const int fd = std::exchange(FFd, -1);
    if (FWriting) {
        try {
            // Goes round Put: this tail is neither paced nor reported to the syncer.
            WriteAll(fd, FBuffer.get(), std::exchange(FEnd, 0), FPath);
        } catch (...) {
            // The write error is the one raised; the result of this close is dropped.
            FOwned.Close();
            throw;
        }
    }
    if (const int error = FOwned.Close())
        throw EInOutError(FPath, error);
}
