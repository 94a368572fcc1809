/*
 * Reads a file in chunks of up to 64 KiB, holding it to the cap both before the first read and
 * after the last.
 */
#include "SmallFile.h"

#include "FileChecks.h"
#include "FileDescriptor.h"

#include <cstring>
#include <fcntl.h>

std::optional<std::string> ReadSmallFile(const std::string& Path, std::int64_t Limit,
                                         std::optional<char> Stop) {
    const TFileDescriptor file = OpenPlainFile(Path, O_RDONLY);
    // The whole size counts, even when Stop would cut the text far below Limit.
    if (FileStampOf(file.Get(), Path).Size > Limit)
        return std::nullopt;
    std::string bytes;
    char chunk[64 * 1024];
    // Uses <= so that a file of exactly Limit bytes gets one more read, which tells its end from
    // growth.
    while (static_cast<std::int64_t>(bytes.size()) <= Limit) {
        const std::size_t n = ReadSome(file.Get(), chunk, sizeof chunk, Path);
        if (n == 0)
            break;
        const auto* end = Stop ? static_cast<const char*>(std::memchr(chunk, *Stop, n)) : nullptr;
        bytes.append(chunk, end ? static_cast<std::size_t>(end - chunk) : n);
        if (end)
            break;
    }
    if (static_cast<std::int64_t>(bytes.size()) > Limit)
        return std::nullopt;
    return bytes;
}
