#include "StagedFile.h"

#include "BackgroundClose.h"
#include "Errors.h"
#include "OwnFileNames.h"
#include "Paths.h"
#include "RunLock.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

std::string DirectoryOf(const std::string& Path) {
    const std::string dir = ExtractFilePath(Path);
    return dir.empty() ? std::string("./") : dir;
}

// Sets the permission bits of Fd; a file system that keeps none (FAT, some FUSE and network
// mounts) is no error.
int SetMode(int Fd, unsigned Mode) {
    if (::fchmod(Fd, Mode) == 0 || errno == ENOSYS || errno == EPERM || errno == EOPNOTSUPP)
        return 0;
    return errno;
}

// The link to a second name failed with Error because the file system has no hard links
// (or forbids this one), not for a fault of the disk.
bool NoHardLinks(int Error) {
    return Error == EPERM || Error == EOPNOTSUPP || Error == ENOSYS || Error == EMLINK ||
           Error == EXDEV;
}

std::string ProcPath(int Fd) {
    return "/proc/self/fd/" + std::to_string(Fd);
}

bool ProcAvailable() {
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

// The regular file at Path opened for reading; none when there is none.
TFileDescriptor OpenReplaced(const std::string& Path) {
    TFileDescriptor file = TryOpenFile(Path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    struct stat st {};
    if (file.IsOpen() && (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)))
        return {};
    return file;
}

// True when the file open as Fd, in Dir, may not be replaced by this user: in a sticky
// directory only the file's owner, the directory's owner or root may. A second name made for
// it there could not be removed again.
bool ReplacingIsRefused(const std::string& Dir, int Fd) {
    struct stat dir {
    }, file{};
    const uid_t user = ::geteuid();
    return ::stat(Dir.c_str(), &dir) == 0 && ::fstat(Fd, &file) == 0 &&
           (dir.st_mode & S_ISVTX) != 0 && user != 0 && user != dir.st_uid && user != file.st_uid;
}

} // namespace

TStagedFile::TStagedFile(std::string Target, unsigned Mode)
    : FTarget(std::move(Target))
    , FMode(Mode) {
    const std::string dir = DirectoryOf(FTarget);
    if (ProcAvailable())
        CreateUnnamed(dir);
    if (!FFile.IsOpen())
        CreateNamed(dir);
    struct stat st {};
    int error = 0;
    // The lock keeps a stale-file sweep of another run off this file while it lives.
    if (::flock(FFile.Get(), LOCK_EX) != 0 || ::fstat(FFile.Get(), &st) != 0)
        error = errno;
    if (!error)
        error = SetMode(FFile.Get(), FMode);
    if (error) {
        if (!FTemporaryName.empty())
            ::unlink(FTemporaryName.c_str());
        throw EInOutError(FTarget, error);
    }
    FDevice = st.st_dev;
    FInode = st.st_ino;
    FWriter.emplace(TBlockFile::WriterOn(FTarget, FFile.Get()));
}

void TStagedFile::CreateUnnamed(const std::string& Dir) {
    // Open for reading too: a pass may read back what it wrote, to hash it in order.
    FFile = TryOpenFile(Dir, O_TMPFILE | O_RDWR, FMode);
    if (!FFile.IsOpen() && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        throw EInOutError(FTarget, errno);
}

void TStagedFile::CreateNamed(const std::string& Dir) {
    for (;;) {
        std::string name = TemporaryNameTemplate(Dir);
        TFileDescriptor file(::mkostemps(name.data(), TemporarySuffixLength, O_CLOEXEC));
        if (!file.IsOpen())
            throw EInOutError(FTarget, errno);
        // A sweep may have taken the fresh file for a stale one between its creation and
        // the lock; then it is gone from its name and another is made.
        if (::flock(file.Get(), LOCK_EX) == 0 && NameRefersTo(name, file.Get())) {
            FFile = std::move(file);
            FTemporaryName = std::move(name);
            return;
        }
    }
}

TStagedFile::~TStagedFile() {
    if (FCommitted)
        ReleaseReplaced();
    if (!FCommitted && !FTemporaryName.empty() && FFile.IsOpen() &&
        NameRefersTo(FTemporaryName, FFile.Get()))
        ::unlink(FTemporaryName.c_str());
    // An uncommitted file has no name left; freeing its space can take seconds.
    if (!FCommitted)
        CloseInBackground(FFile.Release());
}

void TStagedFile::LinkUnder(const std::string& Name) {
    if (!FTemporaryName.empty()) {
        if (::rename(FTemporaryName.c_str(), Name.c_str()) != 0)
            throw EInOutError(FTarget, errno);
        FTemporaryName.clear();
        return;
    }
    const std::string proc = ProcPath(FFile.Get());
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
    FWriter->Sync();
    FWriter->Close();
    KeepReplaced();
    try {
        LinkUnder(FTarget);
    } catch (...) {
        RestoreReplaced(false);
        throw;
    }
    FCommitted = true;
    if (const int error = FFile.Close()) {
        Withdraw();
        throw EInOutError(FTarget, error);
    }
}

// Gives the regular file at the target, if any, a second, hidden name, locked so that no
// sweep takes it: a hard link, or where there are none, the file itself renamed away (the
// target's name is then free until LinkUnder). Raises EInOutError naming the target, with
// nothing changed, when neither can be done.
void TStagedFile::KeepReplaced() {
    TFileDescriptor file = OpenReplaced(FTarget);
    if (!file.IsOpen())
        return;
    const std::string dir = DirectoryOf(FTarget);
    if (ReplacingIsRefused(dir, file.Get()))
        throw EInOutError(FTarget, EPERM);
    // Held by another program: no sweep takes it either.
    ::flock(file.Get(), LOCK_EX | LOCK_NB);
    for (;;) {
        std::string hidden = RandomTemporaryName(dir);
        struct stat st {};
        int error = 0;
        if (::link(FTarget.c_str(), hidden.c_str()) != 0)
            error = errno;
        if (error == EEXIST)
            continue;
        bool moved = false;
        if (error && NoHardLinks(error) && ::lstat(hidden.c_str(), &st) != 0 && errno == ENOENT) {
            moved = ::rename(FTarget.c_str(), hidden.c_str()) == 0;
            error = moved ? 0 : errno;
        }
        if (error)
            throw EInOutError(FTarget, error);
        FReplaced = std::move(hidden);
        FReplacedFile = std::move(file);
        FReplacedMoved = moved;
        return;
    }
}

// Puts the kept file back under the target's name, replacing the new file there when
// TargetIsNew or when the kept file was renamed away; otherwise (the target still names the
// kept file) only drops its hidden name.
void TStagedFile::RestoreReplaced(bool TargetIsNew) noexcept {
    if (FReplaced.empty())
        return;
    if (NameRefersTo(FReplaced, FReplacedFile.Get())) {
        if (TargetIsNew || FReplacedMoved)
            ::rename(FReplaced.c_str(), FTarget.c_str());
        else
            ::unlink(FReplaced.c_str());
    }
    FReplacedFile.Close();
    FReplaced.clear();
}

void TStagedFile::ReleaseReplaced() noexcept {
    if (FReplaced.empty())
        return;
    if (NameRefersTo(FReplaced, FReplacedFile.Get()))
        ::unlink(FReplaced.c_str());
    // The last name of a large file is gone: freeing its space can take seconds.
    CloseInBackground(FReplacedFile.Release());
    FReplaced.clear();
}

void TStagedFile::Withdraw() noexcept {
    if (!FCommitted)
        return;
    struct stat st {};
    const bool ours =
        ::lstat(FTarget.c_str(), &st) == 0 && st.st_dev == FDevice && st.st_ino == FInode;
    if (!FReplaced.empty())
        ours ? RestoreReplaced(true) : ReleaseReplaced();
    else if (ours)
        ::unlink(FTarget.c_str());
    FCommitted = false;
}

void SyncDirectory(const std::string& Dir) noexcept {
    const std::string dir = Dir.empty() ? std::string(".") : Dir;
    const TFileDescriptor directory = TryOpenFile(dir, O_RDONLY | O_DIRECTORY);
    if (directory.IsOpen())
        ::fsync(directory.Get());
}

namespace {

// True when the file open as Fd is one of Spared (by name, or through a link).
bool IsSpared(int Fd, const TFileNameList& Spared) {
    struct stat own {};
    if (::fstat(Fd, &own) != 0)
        return true;
    return std::any_of(Spared.begin(), Spared.end(), [&](const TFileName& spared) {
        struct stat byLink {
        }, byName{};
        const auto same = [&](const struct stat& st) {
            return st.st_dev == own.st_dev && st.st_ino == own.st_ino;
        };
        return (::stat(spared.c_str(), &byLink) == 0 && same(byLink)) ||
               (::lstat(spared.c_str(), &byName) == 0 && same(byName));
    });
}

// True when the file Name, of status St, has the form of debris of this user's runs.
bool IsOwnDebris(const std::string& Name, const struct stat& St) {
    if (!S_ISREG(St.st_mode) || St.st_uid != ::geteuid())
        return false;
    return IsOwnTemporaryName(Name) || (IsOwnLockName(Name) && St.st_size == 0);
}

} // namespace

void RemoveStaleTemporaryFiles(const std::string& Dir, const TFileNameList& Spared) noexcept {
    const std::string dir = Dir.empty() ? std::string("./") : (Dir.back() == '/' ? Dir : Dir + "/");
    std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(dir.c_str()), &::closedir);
    if (!entries)
        return;
    while (const dirent* entry = ::readdir(entries.get())) {
        const std::string name = entry->d_name;
        if (!IsOwnTemporaryName(name) && !IsOwnLockName(name))
            continue;
        const std::string path = dir + name;
        const TFileDescriptor file = TryOpenFile(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
        const int fd = file.Get();
        struct stat st {};
        try {
            // Unlinked while locked: a run that opened it meanwhile finds its name gone.
            if (file.IsOpen() && ::fstat(fd, &st) == 0 && IsOwnDebris(name, st) &&
                !IsSpared(fd, Spared) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                NameRefersTo(path, fd))
                ::unlink(path.c_str());
        } catch (...) {
            // Out of memory comparing names: the file stays.
        }
    }
}
