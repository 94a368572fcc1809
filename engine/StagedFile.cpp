#include "StagedFile.h"

#include "BackgroundClose.h"
#include "Errors.h"
#include "ProjectFile.h"
#include "RunLock.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const std::string TemporaryPrefix = ".fileslicer-";

std::atomic<bool> UnnamedFilesAllowed{true};

std::string DirectoryOf(const std::string& Path) {
    const std::string dir = ExtractFilePath(Path);
    return dir.empty() ? std::string("./") : dir;
}

// A fresh name for a temporary file in Dir; not yet taken when it was made, not reserved.
std::string RandomTemporaryName(const std::string& Dir) {
    static std::mt19937_64 generator{std::random_device{}()};
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(generator()));
    return Dir + TemporaryPrefix + suffix;
}

std::string ProcPath(int Fd) {
    return "/proc/self/fd/" + std::to_string(Fd);
}

bool ProcAvailable() {
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

// The regular file at Path opened for reading, or -1 when there is none: held across a
// replacement, it keeps the old file's space from being freed by the rename itself.
int OpenReplaced(const std::string& Path) {
    const int fd = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TStagedFile::TStagedFile(std::string Target, unsigned Mode)
    : FTarget(std::move(Target))
    , FMode(Mode) {
    const std::string dir = DirectoryOf(FTarget);
    if (UnnamedFilesAllowed.load() && ProcAvailable())
        CreateUnnamed(dir);
    if (FFd < 0)
        CreateNamed(dir);
    struct stat st {};
    int error = 0;
    // The lock keeps a stale-file sweep of another run off this file while it lives.
    if (::flock(FFd, LOCK_EX) != 0 || ::fchmod(FFd, FMode) != 0 || ::fstat(FFd, &st) != 0)
        error = errno;
    const int writer = error ? -1 : ::fcntl(FFd, F_DUPFD_CLOEXEC, 0);
    if (!error && writer < 0)
        error = errno;
    if (error) {
        if (!FTemporaryName.empty())
            ::unlink(FTemporaryName.c_str());
        CloseFile();
        throw EInOutError(FTarget, error);
    }
    FDevice = st.st_dev;
    FInode = st.st_ino;
    FWriter.emplace(TBlockFile::AdoptForWriting(FTarget, writer));
}

void TStagedFile::CreateUnnamed(const std::string& Dir) {
    do {
        FFd = ::open(Dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, FMode);
    } while (FFd < 0 && errno == EINTR);
    if (FFd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        throw EInOutError(FTarget, errno);
}

void TStagedFile::CreateNamed(const std::string& Dir) {
    for (;;) {
        std::string name = Dir + TemporaryPrefix + "XXXXXX";
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            throw EInOutError(FTarget, errno);
        // A sweep may have taken the fresh file for a stale one between its creation and
        // the lock; then it is gone from its name and another is made.
        if (::flock(fd, LOCK_EX) == 0 && NameRefersTo(name, fd)) {
            FFd = fd;
            FTemporaryName = std::move(name);
            return;
        }
        ::close(fd);
    }
}

TStagedFile::~TStagedFile() {
    if (!FCommitted && !FTemporaryName.empty() && FFd >= 0 && NameRefersTo(FTemporaryName, FFd))
        ::unlink(FTemporaryName.c_str());
    FWriter.reset();
    // An uncommitted file has no name left; freeing its space can take seconds.
    if (!FCommitted)
        CloseInBackground(std::exchange(FFd, -1));
    CloseFile();
}

void TStagedFile::CloseFile() {
    if (FFd >= 0)
        ::close(std::exchange(FFd, -1));
}

void TStagedFile::SetOwner(unsigned Owner, unsigned Group) {
    if (::fchown(FFd, Owner, Group) != 0 || ::fchmod(FFd, FMode) != 0)
        throw EInOutError(FTarget, errno);
}

void TStagedFile::Finish() {
    FWriter->Sync();
    FWriter->Close();
    FWriter.reset();
}

void TStagedFile::LinkUnder(const std::string& Name) {
    if (!FTemporaryName.empty()) {
        if (::rename(FTemporaryName.c_str(), Name.c_str()) != 0)
            throw EInOutError(FTarget, errno);
        FTemporaryName.clear();
        return;
    }
    const std::string proc = ProcPath(FFd);
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, Name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return;
    if (errno != EEXIST)
        throw EInOutError(FTarget, errno);
    // Something stands at the name: link under a fresh name, then replace it in one step.
    std::string fresh;
    do {
        fresh = RandomTemporaryName(DirectoryOf(FTarget));
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, fresh.c_str(), AT_SYMLINK_FOLLOW) == 0)
            break;
        if (errno != EEXIST)
            throw EInOutError(FTarget, errno);
    } while (true);
    if (::rename(fresh.c_str(), Name.c_str()) != 0) {
        const int error = errno;
        ::unlink(fresh.c_str());
        throw EInOutError(FTarget, error);
    }
}

void TStagedFile::Commit() {
    if (FWriter)
        Finish();
    const int replaced = OpenReplaced(FTarget);
    try {
        LinkUnder(FTarget);
    } catch (...) {
        if (replaced >= 0)
            ::close(replaced);
        throw;
    }
    CloseInBackground(replaced);
    FCommitted = true;
    const int fd = std::exchange(FFd, -1);
    if (::close(fd) != 0 && errno != EINTR) {
        const int error = errno;
        Withdraw();
        throw EInOutError(FTarget, error);
    }
}

void TStagedFile::Withdraw() noexcept {
    if (!FCommitted)
        return;
    struct stat st {};
    if (::lstat(FTarget.c_str(), &st) == 0 && st.st_dev == FDevice && st.st_ino == FInode)
        ::unlink(FTarget.c_str());
    FCommitted = false;
}

void SyncDirectory(const std::string& Dir) noexcept {
    const std::string dir = Dir.empty() ? std::string(".") : Dir;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void RemoveStaleTemporaryFiles(const std::string& Dir) noexcept {
    const std::string dir = Dir.empty() ? std::string("./") : (Dir.back() == '/' ? Dir : Dir + "/");
    std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(dir.c_str()), &::closedir);
    if (!entries)
        return;
    while (const dirent* entry = ::readdir(entries.get())) {
        const std::string name = entry->d_name;
        if (!name.starts_with(TemporaryPrefix))
            continue;
        const std::string path = dir + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // Unlinked while locked: a run that opened it meanwhile finds its name gone.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            NameRefersTo(path, fd))
            ::unlink(path.c_str());
        ::close(fd);
    }
}

void SetUnnamedFilesAllowed(bool Allowed) {
    UnnamedFilesAllowed.store(Allowed);
}
