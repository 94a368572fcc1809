#pragma once
// A file read or written in blocks through one disk buffer. Every open, read, write, flush
// and close is checked; a failure raises EInOutError naming the file and the reason.

#include "FileChecks.h"
#include "FileDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The size of a disk buffer: the one each TBlockFile allocates when it first buffers a read or
// a write (a file read or written only past its buffer has none), and each of the buffers the
// copy loops read into (256 KiB by default).
std::size_t DiskBufferSize();
// Tests shrink it to exercise buffer boundaries on small files; 0 restores the default.
void SetDiskBufferSize(std::size_t Size);

class TBackgroundSync;

// A file read or written in blocks of any size through one disk buffer, so that many small
// requests cost no more system calls than a few large ones. Closing flushes; the destructor
// closes without raising (callers that need to know close explicitly).
class TBlockFile {
public:
    // Opens an existing regular file for reading only (symbolic links followed). A FIFO,
    // device or directory is refused at once, without waiting for a writer.
    static TBlockFile OpenRead(const std::string& Path);
    // Creates the file, or truncates it, for writing (and reading back). Refuses at once, touching
    // nothing, a symbolic link or anything else that is not a regular file at Path.
    static TBlockFile Create(const std::string& Path);
    // Writes through Fd from its offset; Fd stays the caller's, open, when the block file is
    // closed or destroyed, and must outlive it. Errors name Path.
    static TBlockFile WriterOn(const std::string& Path, int Fd);

    TBlockFile(TBlockFile&&) noexcept;
    TBlockFile& operator=(TBlockFile&&) noexcept;
    ~TBlockFile() = default;

    // Reads up to Count bytes; fewer only at the end of the file. A request at least as large
    // as the disk buffer, made while nothing is buffered, is read straight into Buffer.
    std::size_t Read(void* Buffer, std::size_t Count);
    // Writes all Count bytes or raises.
    void Write(const void* Buffer, std::size_t Count);
    // Reads up to Count bytes straight into Buffer, past the file's own buffer (whatever that
    // still holds comes first); fewer only at the end of the file.
    std::size_t ReadDirect(char* Buffer, std::size_t Count);
    // Writes all Count bytes straight from Buffer, after what waits in the file's own buffer;
    // raises on failure.
    void WriteDirect(const char* Buffer, std::size_t Count);
    // Reads up to Count bytes at Offset of a file open for reading into Buffer, whatever the
    // offset Read and ReadDirect stand at, which stays; fewer only at the end of the file.
    std::size_t ReadAt(void* Buffer, std::size_t Count, std::int64_t Offset);
    // Asks the system to start reading Count bytes at Offset of a file open for reading into
    // the page cache, and returns at once: a read or a copy of them later finds them there.
    // Advice only; any thread.
    void WillRead(std::int64_t Offset, std::int64_t Count);
    // Reads up to Count bytes at Offset of what a writer wrote past its own buffer (WriteAt,
    // WriteDirect) straight into Buffer, any thread; fewer only at the end of the file. The
    // descriptor must be open for reading too, as a staged file's and Create's are.
    std::size_t ReadBack(void* Buffer, std::size_t Count, std::int64_t Offset);
    // Appends up to Count bytes of Source (open for reading, nothing held in its own buffer),
    // from the offset it stands at, copied inside the kernel (KernelCopy), and moves Source on
    // past them. Returns how many were copied, 0 at the end of Source; nothing, having copied
    // nothing, when the kernel cannot copy between these files: the caller then copies
    // through memory from where Source stands. The bytes go to the disk with the rest (Sync).
    std::optional<std::size_t> CopyFrom(TBlockFile& Source, std::size_t Count);
    // Copies up to Count bytes of Source (open for reading) from From to Offset, inside the
    // kernel, whatever offsets either stands at, which stay. Returns how many were copied, 0 at
    // the end of Source (or where the kernel copies nothing, as on some FUSE file systems);
    // nothing, having copied nothing, when the kernel cannot copy between these files. Only
    // with a background syncer, as WriteAt; several threads may copy and write at once.
    std::optional<std::size_t> CopyAt(TBlockFile& Source, std::int64_t From, std::size_t Count,
                                      std::int64_t Offset);
    // Writes all Count bytes of Buffer at Offset, past the file's own buffer and whatever offset
    // the writer stands at, which stays; raises on failure. Several threads may write
    // different ranges at once, one after another; only with a background syncer
    // (SyncInBackground).
    void WriteAt(const char* Buffer, std::size_t Count, std::int64_t Offset);
    // From now on the writer sends its bytes to the disk through Sync's threads instead of
    // pacing its writes by the disk's: writing never waits for the disk. Sync must outlive
    // the writer's writes.
    void SyncInBackground(TBackgroundSync& Sync);
    // The writer has written its whole file: its background syncer forces it to the disk now.
    void WritesDone();
    // True when no byte is left to read.
    bool AtEnd();
    // Flushes what is written and forces it to the disk; raises on failure, also for a write
    // error met earlier. A writer sends its bytes to the disk while it writes, a few megabytes
    // at a time, at the disk's pace, so that Sync waits only for the last of them, even on a
    // slow disk. Waits on the calling thread; a second Sync with nothing written in between
    // does not wait again.
    void Sync();
    // Flushes and closes; raises on failure. Does nothing when already closed.
    void Close();

    const std::string& Path() const { return FPath; }
    // The open file's stamp now; raises EInOutError on failure.
    TFileStamp Stamp() const;

private:
    TBlockFile(std::string Path, TFileDescriptor Owned, int Fd, bool Writing);
    void CheckOpen(bool Writing) const;
    char* OwnBuffer(); // allocated on first use
    void Flush();
    bool Fill();
    std::size_t ReadSome(char* Data, std::size_t Count);
    void Put(const char* Data, std::size_t Count);
    void Appended(std::size_t Count);
    void StartWriteback();
    void WriteBack(std::int64_t Offset, std::int64_t Count, unsigned Flags);

    std::string FPath;
    TFileDescriptor FOwned; // empty for a writer on the caller's descriptor
    int FFd = -1;
    bool FWriting = false;
    std::unique_ptr<char[]> FBuffer;
    std::size_t FCapacity = 0;
    std::size_t FBegin = 0; // reading: next unread byte
    std::size_t FEnd = 0;   // reading: end of data; writing: bytes waiting
    bool FEof = false;
    std::int64_t FWritten = 0;       // writing: bytes written to the descriptor
    std::int64_t FWritebackFrom = 0; // writing: the first byte not yet sent to the disk
    std::int64_t FWrittenBack = 0;   // writing: the bytes known to be on the disk
    std::int64_t FSynced = -1;       // writing: FWritten at the last Sync that succeeded
    int FWriteBackError = 0;         // writing: the first error the writes to the disk met
    TBackgroundSync* FBackground = nullptr;
    int FBackgroundOutput = -1;             // this file's number with FBackground
    std::unique_ptr<std::mutex> FWriteLock; // taken by WriteAt; made with FBackground
};
