/*
 * Cuts path strings at their last slash, and rewrites relative or untidy paths into absolute ones.
 * The three Extract functions for path, name and extension share NameStart, so the directory and
 * name parts joined together give back the path unchanged.
 */
#include "Paths.h"

#include <filesystem>
#include <string_view>

namespace {

std::size_t NameStart(const std::string& Path) {
    const std::size_t slash = Path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

} // namespace

std::string AbsolutePath(const std::string& Path) {
    std::string joined = Path;
    if (!Path.starts_with('/')) {
        const std::string cwd = std::filesystem::current_path().string();
        joined = cwd + "/" + Path;
    }
    std::string result;
    std::string_view rest = joined;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (piece.empty() || piece == ".")
            continue;
        result += '/';
        result += piece;
    }
    // "/" or "/." leaves result empty and becomes the root; "/a/b/" leaves the loop as "/a/b" and
    // gets its slash back here.
    if (result.empty() || (joined.ends_with('/') && !result.ends_with('/')))
        result += '/';
    return result;
}

std::string ExtractFileExt(const std::string& Path) {
    const std::size_t dot = Path.rfind('.');
    // In "/a.d/file" the dot is at 2 and the name starts at 5: it belongs to a directory.
    if (dot == std::string::npos || dot < NameStart(Path))
        return {};
    return Path.substr(dot);
}

std::string ExtractFilePath(const std::string& Path) {
    return Path.substr(0, NameStart(Path));
}

std::string ExtractFileName(const std::string& Path) {
    return Path.substr(NameStart(Path));
}

std::string ExtractFileDir(const std::string& Path) {
    std::string dir = ExtractFilePath(Path);
    if (dir.size() > 1)
        dir.pop_back();
    return dir;
}
