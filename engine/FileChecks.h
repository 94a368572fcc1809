#pragma once
// What stands at a path, looked at without opening it: whether it is a regular file or a
// directory, read-only, the same file as another, and its stamp. Nothing here raises unless
// it says so.

#include <cstdint>
#include <string>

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
// The stamp of the file open as Fd; raises EInOutError naming Path on failure.
TFileStamp FileStampOf(int Fd, const std::string& Path);

// The reason text for an object of Mode that is not a regular file ("это именованный канал,
// а не обычный файл"): the one reason every refusal of a non-regular file gives.
std::string NotAPlainFileReason(unsigned Mode);
// Why Path is no regular file to read (symbolic links followed): the system's reason when
// nothing can be found there ("Нет такого файла или директории"), NotAPlainFileReason for a
// directory, FIFO, device or socket; empty for a regular file.
std::string NotAFileToReadReason(const std::string& Path);
// Raises EInOutError naming Path, with NotAPlainFileReason, when something other than a
// regular file stands there: a FIFO, device, socket or directory, and (unless FollowLinks) a
// symbolic link. Nothing there, or a regular file, passes.
void CheckPlainFileOrAbsent(const std::string& Path, bool FollowLinks = false);
