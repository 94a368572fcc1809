#include "DeleteProject.h"

#include "ChecksumFile.h"
#include "Errors.h"
#include "FileService.h"
#include "ProjectFile.h"
#include "TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True when Path itself (not what a link points to) is a regular file.
bool IsPlainFile(const std::string& Path) {
    struct stat st {};
    return ::lstat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Refuses a project that names its own file as a part, by any path: deleting that part
// would delete the project before the rest of it.
void CheckDoesNotListItself(const std::string& ProjectFileName, const TFileNameList& Parts) {
    for (const TFileName& part : Parts)
        if (IsSameFile(part, ProjectFileName))
            throw EEngineError("Файл проекта " + EscapeControlBytes(ProjectFileName) +
                               " указан в нём самом как часть: " + EscapeControlBytes(part));
}

// Removes Path; false, with "Path: reason" in Reason, when it is still there.
bool Remove(const std::string& Path, std::string& Reason) {
    if (::unlink(Path.c_str()) == 0 || errno == ENOENT)
        return true;
    Reason = EInOutError(Path, errno).what();
    return false;
}

} // namespace

TDeleteResult DeleteProject(const std::string& ProjectFileName, std::string& FailureReason) {
    FailureReason.clear();
    if (!FileExists(ProjectFileName))
        return TDeleteResult::NotFound;
    if (FileIsReadOnly(ProjectFileName))
        return TDeleteResult::ReadOnly;

    TFileNameList parts = ReadProject(ProjectFileName).PartNames;
    CheckDoesNotListItself(ProjectFileName, parts);
    // The checksum file goes with the parts, after them.
    parts.push_back(ChecksumFileName(ProjectFileName));
    std::erase_if(parts, [](const TFileName& part) { return !IsPlainFile(part); });
    if (std::any_of(parts.begin(), parts.end(), FileIsReadOnly))
        return TDeleteResult::ReadOnly;

    for (const TFileName& part : parts)
        if (!Remove(part, FailureReason))
            return TDeleteResult::Failed;
    return Remove(ProjectFileName, FailureReason) ? TDeleteResult::Deleted : TDeleteResult::Failed;
}

TDeleteResult DeleteProject(const std::string& ProjectFileName) {
    std::string reason;
    return DeleteProject(ProjectFileName, reason);
}
