/*
 * Counts this process's descriptors whose /proc/self/fd link starts with Dir and ends in the "
 * (deleted)" Linux appends for files without a name.
 */
#include "OpenFiles.h"

#include <filesystem>
#include <system_error>

int OpenRemovedFiles(const std::string& Dir) {
    const std::string suffix = " (deleted)";
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.starts_with(Dir) && target.ends_with(suffix))
            ++count;
    }
    return count;
}
