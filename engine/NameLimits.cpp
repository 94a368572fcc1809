/*
 * Refuses names and paths that are too long by measuring them against the limits, without creating
 * anything. The paths are checked in order and the first that fails ends the check with an
 * exception giving its length and the most allowed.
 */
#include "NameLimits.h"

#include "Errors.h"
#include "ProjectFile.h"

#include <climits>
#include <map>
#include <string>
#include <unistd.h>

namespace {

constexpr long DefaultNameMax = 255;

// Known remembers the limit by directory, so many paths in one directory cost a single pathconf
// call.
long NameMax(const std::string& Dir, std::map<std::string, long>& Known) {
    const auto found = Known.find(Dir);
    if (found != Known.end())
        return found->second;
    const long limit = ::pathconf(Dir.empty() ? "." : Dir.c_str(), _PC_NAME_MAX);
    // pathconf returns -1 both on failure and when there is no fixed limit; either way the default
    // is used.
    return Known[Dir] = limit > 0 ? limit : DefaultNameMax;
}

EEngineError TooLong(const char* What, const std::string& Path, std::size_t Length, long Most,
                     TEngineErrorKind Kind) {
    return EEngineError(std::string(What) + Path + " (" + std::to_string(Length) +
                            " байт, допустимо не более " + std::to_string(Most) + ")",
                        Kind);
}

} // namespace

void CheckNamesFit(const TFileNameList& Paths) {
    std::map<std::string, long> nameMax;
    for (const TFileName& path : Paths) {
        const std::string name = ExtractFileName(path);
        const long most = NameMax(ExtractFilePath(path), nameMax);
        // Lengths count bytes, not letters: 130 Cyrillic letters in UTF-8 take 260 bytes and do
        // not fit a limit of 255.
        if (name.size() > static_cast<std::size_t>(most))
            throw TooLong("Имя файла слишком длинное: ", path, name.size(), most,
                          TEngineErrorKind::NameTooLong);
        // PATH_MAX counts the terminating null byte.
        if (path.size() >= PATH_MAX)
            throw TooLong("Путь слишком длинный: ", path, path.size(), PATH_MAX - 1,
                          TEngineErrorKind::PathTooLong);
    }
}
