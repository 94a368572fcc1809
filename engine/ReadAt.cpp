/*
 * Keeps calling pread for what is still missing, so a caller detects a short file by comparing the
 * returned total with Count.
 */
#include "ReadAt.h"
#include "Errors.h"

#include <cerrno>
#include <unistd.h>

std::size_t ReadAt(int Fd, void* Buffer, std::size_t Count, std::int64_t Offset,
                   const std::string& Path) {
    auto* bytes = static_cast<char*>(Buffer);
    std::size_t done = 0;
    while (done < Count) {
        const ssize_t n = ::pread(Fd, bytes + done, Count - done,
                                  static_cast<off_t>(Offset + static_cast<std::int64_t>(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EInOutError(Path, errno);
        // The end of the file is no error here: the shorter total is returned.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}
