#include "RunLock.h"

#include "Errors.h"
#include "FileChecks.h"
#include "FileDescriptor.h"
#include "Paths.h"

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

// The lock file's descriptor; none with errno set on failure, and with errno 0 for a shared
// lock in a directory where no lock file can be made.
TFileDescriptor OpenLockFile(const std::string& LockName, TLockKind Kind) {
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK;
    TFileDescriptor file = TryOpenFile(LockName, flags | O_CREAT, 0666);
    if (!file.IsOpen() && Kind == TLockKind::Shared &&
        (errno == EACCES || errno == EROFS || errno == EPERM)) {
        file = TryOpenFile(LockName, flags);
        if (!file.IsOpen() && errno == ENOENT)
            errno = 0;
    }
    return file;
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
        TFileDescriptor file = OpenLockFile(FLockName, Kind);
        if (!file.IsOpen() && errno == 0)
            return; // a shared lock where none can be made
        if (!file.IsOpen()) {
            const int error = errno;
            CheckPlainFileOrAbsent(FLockName);
            throw EInOutError(Path, error);
        }
        struct stat st {};
        if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            file.Close();
            CheckPlainFileOrAbsent(FLockName);
            throw EInOutError(FLockName, EINVAL);
        }
        if (::flock(file.Get(), operation) != 0) {
            const int error = errno;
            file.Close();
            if (error == EWOULDBLOCK)
                throw EEngineError(BusyMessage + " (файл блокировки " + FLockName + ")",
                                   TEngineErrorKind::InUse);
            throw EInOutError(Path, error);
        }
        // The previous holder may have removed the file between our open and our lock.
        if (NameRefersTo(FLockName, file.Get())) {
            FFile = std::move(file);
            return;
        }
    }
}

TRunLock::~TRunLock() {
    if (FFile.IsOpen() && ::flock(FFile.Get(), LOCK_EX | LOCK_NB) == 0)
        ::unlink(FLockName.c_str());
}
