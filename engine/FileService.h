#pragma once
// The engine's access to the operating system's file services. Every open, read, write,
// flush and close is checked; a failure raises EInOutError naming the file and the reason.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Path with the current directory in front when it is relative; "." components and
// repeated "/" are dropped ("a/./b" is "a/b"), ".." is kept as the file system means it.
std::string AbsolutePath(const std::string& Path);

// True for an existing regular file (symbolic links followed); false for a directory.
bool FileExists(const std::string& Path);
// True for an existing directory (symbolic links followed).
bool DirectoryExists(const std::string& Path);
// True when the file exists and its owner write permission bit is clear.
bool FileIsReadOnly(const std::string& Path);
// Removes the file; false when it could not be removed (or did not exist).
bool DeleteFile(const std::string& Path);
// True when both paths exist and name the same file (same device and inode).
bool IsSameFile(const std::string& A, const std::string& B);

// What a file is at one moment: which file, how big, when last modified, its mode and owner.
struct TFileStamp {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t ModifiedNs = 0; // modification time in nanoseconds since the epoch
    std::int64_t ChangedNs = 0;  // status change time (ctime), which no user can set back
    unsigned Mode = 0;           // type and permission bits
    unsigned Owner = 0;
    unsigned Group = 0;
};
// True when After is the same file as Before with the same size, modification time and
// status change time: a file written in place and given its old modification time back
// (touch -d) differs, as its ctime moved; so does one whose mode or links changed.
bool SameContents(const TFileStamp& Before, const TFileStamp& After);
// The stamp of the file Path names (symbolic links followed); raises EInOutError when none.
TFileStamp FileStampByName(const std::string& Path);
// The reason text for an object of Mode that is not a regular file ("это именованный канал,
// а не обычный файл").
std::string NotAPlainFileReason(unsigned Mode);
// Why Path is no regular file to read (symbolic links followed): the system's reason when
// nothing can be found there ("Нет такого файла или директории"), NotAPlainFileReason for a
// directory, FIFO, device or socket; empty for a regular file.
std::string NotAFileToReadReason(const std::string& Path);
// Raises EInOutError naming Path when something other than a regular file stands there (a
// symbolic link, FIFO, device, socket or directory). Nothing there, or a regular file, passes.
void CheckPlainFileOrAbsent(const std::string& Path);

// Writes all Count bytes of Data to the open descriptor Fd, retrying partial writes and
// interrupted calls; raises EInOutError naming Path on failure (a write that moves nothing
// as "no space left").
void WriteAll(int Fd, const char* Data, std::size_t Count, const std::string& Path);

// The size of a disk buffer: the one each TBlockFile allocates when it is opened, and each of
// the buffers the copy loops read into (256 KiB by default).
std::size_t DiskBufferSize();
// Tests shrink it to exercise buffer boundaries on small files; 0 restores the default.
void SetDiskBufferSize(std::size_t Size);

// A file read or written in blocks of any size through one disk buffer, so that many small
// requests cost no more system calls than a few large ones. Closing flushes; the destructor
// closes without raising (callers that need to know close explicitly).
class TBackgroundSync;

class TBlockFile {
public:
    // Opens an existing regular file for reading only (symbolic links followed). A FIFO,
    // device or directory is refused at once, without waiting for a writer.
    static TBlockFile OpenRead(const std::string& Path);
    // Creates the file, or truncates it, for writing. Refuses at once, touching nothing, a
    // symbolic link or anything else that is not a regular file at Path.
    static TBlockFile Create(const std::string& Path);
    // Writes through Fd, which the block file then owns and closes; errors name Path.
    static TBlockFile AdoptForWriting(const std::string& Path, int Fd);

    TBlockFile(TBlockFile&&) noexcept;
    TBlockFile& operator=(TBlockFile&&) noexcept;
    ~TBlockFile();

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
    // Tells a writer that Count bytes went out through Handle() (copy_file_range), so that
    // they are sent to the disk with the rest (see Sync).
    void Appended(std::size_t Count);
    // Writes all Count bytes of Buffer at Offset, past the file's own buffer and whatever offset
    // the writer stands at, which stays; raises on failure. Several threads may write
    // different ranges at once; only with a background syncer (SyncInBackground).
    void WriteAt(const char* Buffer, std::size_t Count, std::int64_t Offset);
    // From now on the writer sends its bytes to the disk through Sync's thread instead of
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
    // slow disk. Waits on the calling thread.
    void Sync();
    // Flushes and closes; raises on failure. Does nothing when already closed.
    void Close();

    const std::string& Path() const { return FPath; }
    // The open descriptor, for a copy that bypasses the disk buffer (copy_file_range): a
    // writer's buffered bytes are written out first, so its offset is where the next byte
    // goes; a reader's offset is past the bytes it has buffered. Raises when closed.
    int Handle();
    // The open file's stamp now; raises EInOutError on failure.
    TFileStamp Stamp() const;

private:
    TBlockFile(std::string Path, int Fd, bool Writing);
    void Flush();
    bool Fill();
    std::size_t ReadSome(char* Data, std::size_t Count);
    void Put(const char* Data, std::size_t Count);
    void StartWriteback();
    void WriteBack(std::int64_t Offset, std::int64_t Count, unsigned Flags);
    void Release() noexcept;

    std::string FPath;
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
    int FWriteBackError = 0;         // writing: the first error the writes to the disk met
    TBackgroundSync* FBackground = nullptr;
    int FBackgroundOutput = -1; // this file's number with FBackground
};
