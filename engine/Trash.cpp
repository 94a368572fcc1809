/*
 * Moves a file into the user's desktop trash by a rename, after making sure that both sides are on
 * one file system. MoveToTrash first claims a name by creating the info file, then renames the
 * file to that name, and takes the claim back if the rename fails. The helpers pass failures up
 * through errno, so it has to survive until Fail turns it into the caller's Reason.
 */
#include "Trash.h"

#include "Errors.h"
#include "Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "/a/b" gives "/a", "/a" gives "/" and "a" gives "."; the loops that climb with this function
// stop at "/" and ".".
std::string ParentOf(const std::string& Path) {
    const auto slash = Path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : Path.substr(0, slash);
}

// The device of Path, or of its nearest existing ancestor; -1 when none can be seen.
dev_t DeviceOfNearest(std::string Path) {
    for (;;) {
        struct stat st {};
        // stat follows links, so a directory reached through a link counts with the device it
        // really lies on.
        if (::stat(Path.c_str(), &st) == 0)
            return st.st_dev;
        if (Path == "/" || Path == ".")
            return static_cast<dev_t>(-1);
        Path = ParentOf(Path);
    }
}

// Makes Dir and the missing directories above it, new ones with Mode.
bool MakeDirectories(const std::string& Dir, mode_t Mode) {
    struct stat st {};
    if (::stat(Dir.c_str(), &st) == 0) {
        // Set ahead of the return, so that a file standing where a directory is needed leaves a
        // reason for the caller to report.
        errno = ENOTDIR;
        return S_ISDIR(st.st_mode);
    }
    // Parents are made first, since mkdir creates only the last component.
    if (Dir != "/" && Dir != "." && !MakeDirectories(ParentOf(Dir), 0700))
        return false;
    // EEXIST counts as success because another process may make the directory after the stat
    // above.
    return ::mkdir(Dir.c_str(), Mode) == 0 || errno == EEXIST;
}

// Path escaped as a URL's path: every byte but unreserved ones and "/" as %XX.
std::string EscapedPath(const std::string& Path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : Path) {
        // Works on single bytes, so a space becomes %20 and a two-byte letter becomes two %XX
        // groups.
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') ||
                           std::string_view("/-_.!~*'()").find(c) != std::string_view::npos;
        if (plain)
            out += static_cast<char>(c);
        else
            out += {'%', hex[c >> 4], hex[c & 15]};
    }
    return out;
}

std::string LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// The trash name number N for a file named Name: Name itself, then "STEM.N.EXT".
std::string CandidateName(const std::string& Name, int N) {
    if (N == 1)
        return Name;
    // "data.spr" with N = 2 gives "data.2.spr". A leading dot starts no extension, so ".profile"
    // gives ".profile.2".
    const auto dot = Name.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        return Name + "." + std::to_string(N);
    return Name.substr(0, dot) + "." + std::to_string(N) + Name.substr(dot);
}

// Claims a free name in the trash by making its info file with O_EXCL; the name, or empty
// with errno set.
std::string ClaimTrashName(const std::string& Trash, const std::string& Name,
                           const std::string& Contents) {
    for (int n = 1; n < 10000; ++n) {
        const std::string candidate = CandidateName(Name, n);
        const std::string info = Trash + "/info/" + candidate + ".trashinfo";
        struct stat st {};
        // A file without an info file also occupies its name, as the later rename would silently
        // replace it; lstat notices dangling links too.
        if (::lstat((Trash + "/files/" + candidate).c_str(), &st) == 0)
            continue;
        // O_EXCL lets only one process create the info file, so two programs cannot claim the same
        // name.
        const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return {};
        const bool written =
            ::write(fd, Contents.data(), Contents.size()) == static_cast<ssize_t>(Contents.size());
        // Kept before close, which may change errno.
        const int saved = errno;
        if (::close(fd) != 0 || !written) {
            ::unlink(info.c_str());
            errno = written ? errno : (saved ? saved : ENOSPC);
            return {};
        }
        return candidate;
    }
    errno = EEXIST;
    return {};
}

bool Fail(const std::string& Path, const std::string& Why, std::string& Reason) {
    Reason = EInOutError(Path, Why).what();
    return false;
}

} // namespace

std::string HomeTrashDirectory() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share/Trash";
}

bool CanMoveToTrash(const std::string& Path, std::string& Reason) {
    const std::string absolute = AbsolutePath(Path);
    // Compares the directory holding the file, not the file itself, because a rename moves the
    // directory entry and cannot cross file systems.
    if (DeviceOfNearest(ParentOf(absolute)) == DeviceOfNearest(HomeTrashDirectory()))
        return true;
    return Fail(absolute,
                "файл на другом томе, чем корзина (" + HomeTrashDirectory() +
                    "), и в неё не перемещается",
                Reason);
}

bool MoveToTrash(const std::string& Path, std::string& Reason) {
    const std::string absolute = AbsolutePath(Path);
    struct stat st {};
    if (::lstat(absolute.c_str(), &st) != 0)
        return errno == ENOENT || Fail(absolute, SystemErrorText(errno), Reason);
    if (!CanMoveToTrash(absolute, Reason))
        return false;
    const std::string trash = HomeTrashDirectory();
    for (const char* sub : {"/files", "/info"})
        if (!MakeDirectories(trash + sub, 0700))
            return Fail(trash + sub, SystemErrorText(errno), Reason);
    const std::string contents =
        "[Trash Info]\nPath=" + EscapedPath(absolute) + "\nDeletionDate=" + LocalTimeNow() + "\n";
    // The claim comes before the rename, so the name is reserved by the time the file arrives.
    const std::string name = ClaimTrashName(trash, ExtractFileName(absolute), contents);
    if (name.empty())
        return Fail(trash + "/info", SystemErrorText(errno), Reason);
    if (::rename(absolute.c_str(), (trash + "/files/" + name).c_str()) != 0) {
        // Saved because the unlink that withdraws the claim may overwrite errno.
        const int error = errno;
        ::unlink((trash + "/info/" + name + ".trashinfo").c_str());
        return Fail(absolute, SystemErrorText(error), Reason);
    }
    return true;
}
