/*
 * Answers questions about a path from one or two stat calls, without opening the file. The yes/no
 * checks turn a failed call into false, while the stamp functions raise it as EInOutError. Both
 * stamp functions go through StampOf, so stamps taken by path and by descriptor can be compared
 * with SameContents. The checks that refuse an object share the wording of NotAPlainFileReason.
 */
#include "FileChecks.h"

#include "Errors.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TFileStamp StampOf(const struct stat& St) {
    TFileStamp stamp;
    stamp.Device = St.st_dev;
    stamp.Inode = St.st_ino;
    stamp.Size = St.st_size;
    // Seconds are widened to 64 bits before the multiplication: 1700000000 s and 5 ns give
    // 1700000000000000005, well inside the signed 64-bit range.
    stamp.ModifiedNs =
        static_cast<std::int64_t>(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
    stamp.ChangedNs =
        static_cast<std::int64_t>(St.st_ctim.tv_sec) * 1000000000 + St.st_ctim.tv_nsec;
    stamp.Mode = St.st_mode;
    stamp.Owner = St.st_uid;
    stamp.Group = St.st_gid;
    return stamp;
}

} // namespace

bool FileExists(const std::string& Path) {
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& Path) {
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Looks at the owner's bit alone, whoever runs the program, so it does not tell whether this
// process could write. A missing path gives false.
bool FileIsReadOnly(const std::string& Path) {
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

bool DeleteFile(const std::string& Path) {
    return ::unlink(Path.c_str()) == 0;
}

bool IsSameFile(const std::string& A, const std::string& B) {
    struct stat a {
    }, b{};
    // An inode number is unique only within its device, so both must match. Hard links to one file
    // count as the same; two missing paths never do.
    return ::stat(A.c_str(), &a) == 0 && ::stat(B.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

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

TFileStamp FileStampOf(int Fd, const std::string& Path) {
    struct stat st {};
    if (::fstat(Fd, &st) != 0)
        throw EInOutError(Path, errno);
    return StampOf(st);
}

// Expects a Mode already known not to be regular, since a regular one would fall through to the
// default text. The link case needs a mode from lstat, because stat reports the target.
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

void CheckPlainFileOrAbsent(const std::string& Path, bool FollowLinks) {
    struct stat st {};
    const int found = FollowLinks ? ::stat(Path.c_str(), &st) : ::lstat(Path.c_str(), &st);
    // A failed lookup passes whatever its cause, not only for a missing file, so the caller's own
    // open has to report that error.
    if (found == 0 && !S_ISREG(st.st_mode))
        throw EInOutError(Path, NotAPlainFileReason(st.st_mode));
}
