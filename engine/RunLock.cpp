#include "RunLock.h"

#include "Errors.h"
#include "FileService.h"
#include "ProjectFile.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// FNV-1a: a short, stable stand-in for a name too long to fit in a lock file's name.
std::string NameDigest(const std::string& Name) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : Name)
        hash = (hash ^ c) * 1099511628211ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The lock file's descriptor; -1 with errno set on failure, and with errno 0 for a shared lock
// in a directory where no lock file can be made.
int OpenLockFile(const std::string& LockName, TLockKind Kind) {
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(LockName.c_str(), flags | O_CREAT, 0666);
    if (fd < 0 && Kind == TLockKind::Shared &&
        (errno == EACCES || errno == EROFS || errno == EPERM)) {
        fd = ::open(LockName.c_str(), flags);
        if (fd < 0 && errno == ENOENT)
            errno = 0;
    }
    return fd;
}

} // namespace

bool NameRefersTo(const std::string& Path, int Fd) {
    struct stat byName {
    }, byFd{};
    return ::lstat(Path.c_str(), &byName) == 0 && ::fstat(Fd, &byFd) == 0 &&
           byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
}

std::string RunLockFileName(const std::string& Path) {
    const std::string name = ExtractFileName(Path);
    const std::string prefix = ".fileslicer-", suffix = ".lock"; // OwnFileNames.h
    const bool fits = prefix.size() + name.size() + suffix.size() <= NAME_MAX;
    return ExtractFilePath(Path) + prefix + (fits ? name : NameDigest(name)) + suffix;
}

TRunLock::TRunLock(const std::string& Path, TLockKind Kind, const std::string& BusyMessage)
    : FLockName(RunLockFileName(Path)) {
    const int operation = (Kind == TLockKind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    for (;;) {
        const int fd = OpenLockFile(FLockName, Kind);
        if (fd < 0 && errno == 0)
            return; // a shared lock where none can be made
        if (fd < 0) {
            const int error = errno;
            CheckPlainFileOrAbsent(FLockName);
            throw EInOutError(Path, error);
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            CheckPlainFileOrAbsent(FLockName);
            throw EInOutError(FLockName, EINVAL);
        }
        if (::flock(fd, operation) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                throw EEngineError(BusyMessage + " (файл блокировки " + FLockName + ")",
                                   TEngineErrorKind::InUse);
            throw EInOutError(Path, error);
        }
        // The previous holder may have removed the file between our open and our lock.
        if (NameRefersTo(FLockName, fd)) {
            FFd = fd;
            return;
        }
        ::close(fd);
    }
}

TRunLock::~TRunLock() {
    if (FFd < 0)
        return;
    if (::flock(FFd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(FLockName.c_str());
    ::close(FFd);
}
