#include "DeleteProject.h"

#include "BackgroundClose.h"
#include "ChecksumFile.h"
#include "Errors.h"
#include "FileService.h"
#include "ProjectFile.h"
#include "RunLock.h"
#include "RunMessages.h"
#include "TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <optional>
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

TFileNameList ExistingProjectParts(const std::string& ProjectFileName) {
    TFileNameList parts = ReadProject(ProjectFileName).PartNames;
    CheckDoesNotListItself(ProjectFileName, parts);
    std::erase_if(parts, [](const TFileName& part) { return !IsPlainFile(part); });
    return parts;
}

TDeleteResult DeleteProject(const std::string& ProjectFileName, std::string& FailureReason) {
    FailureReason.clear();
    if (!FileExists(ProjectFileName))
        return TDeleteResult::NotFound;
    if (FileIsReadOnly(ProjectFileName))
        return TDeleteResult::ReadOnly;

    std::optional<TRunLock> lock;
    try {
        lock.emplace(ProjectFileName, TLockKind::Exclusive, ProjectInUseText(ProjectFileName));
    } catch (const EInOutError&) {
        // No lock file can be made beside the project: no run of ours can be writing it
        // either, and deleting there fails with the system's reason.
    }
    TFileNameList parts = ExistingProjectParts(ProjectFileName);
    // The checksum file goes with the parts, after them.
    if (const std::string checksums = ChecksumFileName(ProjectFileName); IsPlainFile(checksums))
        parts.push_back(checksums);
    if (std::any_of(parts.begin(), parts.end(), FileIsReadOnly))
        return TDeleteResult::ReadOnly;

    for (const TFileName& part : parts)
        if (!RemoveFileInBackground(part, FailureReason))
            return TDeleteResult::Failed;
    return Remove(ProjectFileName, FailureReason) ? TDeleteResult::Deleted : TDeleteResult::Failed;
}
