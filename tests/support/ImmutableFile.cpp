/*
 * Holds a file's immutable flag for the object's lifetime, clearing it on destruction only if
 * setting it succeeded.
 */
#include "ImmutableFile.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <utility>

namespace {

// Sets or clears FS_IMMUTABLE_FL on Path; false when the file or its file system refuses.
bool SetImmutable(const std::string& Path, bool Immutable) {
    // O_NONBLOCK keeps the open from waiting when Path is a FIFO.
    const int fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // Starts from the flags just read, so the file's other attributes are kept.
        flags = Immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

} // namespace

TImmutableFile::TImmutableFile(std::string Path)
    : FPath(std::move(Path))
    , FMade(SetImmutable(FPath, true)) {}

TImmutableFile::~TImmutableFile() {
    if (FMade)
        SetImmutable(FPath, false);
}
