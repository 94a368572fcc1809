#include "DeleteProject.h"

#include "BackgroundClose.h"
#include "ChecksumFile.h"
#include "Errors.h"
#include "FileChecks.h"
#include "ProjectFile.h"
#include "RecoveryFile.h"
#include "RunLock.h"
#include "RunMessages.h"
#include "TextEncoding.h"
#include "Trash.h"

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

TDeleteMode DeletionMode = TDeleteMode::Remove;

// The first of Paths that cannot go to the trash, its reason in Reason; false when none.
bool AnyStaysOutOfTrash(const TFileNameList& Paths, std::string& Reason) {
    return std::any_of(Paths.begin(), Paths.end(),
                       [&Reason](const TFileName& path) { return !CanMoveToTrash(path, Reason); });
}

// Removes or trashes Path as Mode says; false with Reason when it still stands.
bool Dispose(const std::string& Path, TDeleteMode Mode, std::string& Reason) {
    return Mode == TDeleteMode::Trash ? MoveToTrash(Path, Reason)
                                      : RemoveFileInBackground(Path, Reason);
}

} // namespace

void SetProjectDeletionMode(TDeleteMode Mode) {
    DeletionMode = Mode;
}

TDeleteMode ProjectDeletionMode() {
    return DeletionMode;
}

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
    if (FileIsReadOnly(ProjectFileName)) {
        FailureReason = ProjectFileName;
        return TDeleteResult::ReadOnly;
    }

    std::optional<TRunLock> lock;
    try {
        lock.emplace(ProjectFileName, TLockKind::Exclusive, ProjectInUseText(ProjectFileName));
    } catch (const EInOutError&) {
        // No lock file can be made beside the project: no run of ours can be writing it
        // either, and deleting there fails with the system's reason.
    }
    TFileNameList parts = ExistingProjectParts(ProjectFileName);
    // The recovery files and the checksum file go with the parts, after them.
    for (int n = 1; n <= MaxRecoveryCount; ++n)
        if (const std::string file = RecoveryFileName(ProjectFileName, n); IsPlainFile(file))
            parts.push_back(file);
    if (const std::string checksums = ChecksumFileName(ProjectFileName); IsPlainFile(checksums))
        parts.push_back(checksums);
    if (const auto readOnly = std::find_if(parts.begin(), parts.end(), FileIsReadOnly);
        readOnly != parts.end()) {
        FailureReason = *readOnly;
        return TDeleteResult::ReadOnly;
    }
    const TDeleteMode mode = DeletionMode;
    if (mode == TDeleteMode::Trash && (AnyStaysOutOfTrash(parts, FailureReason) ||
                                       AnyStaysOutOfTrash({ProjectFileName}, FailureReason)))
        return TDeleteResult::Failed;

    for (const TFileName& part : parts)
        if (!Dispose(part, mode, FailureReason))
            return TDeleteResult::Failed;
    const bool gone = mode == TDeleteMode::Trash ? MoveToTrash(ProjectFileName, FailureReason)
                                                 : Remove(ProjectFileName, FailureReason);
    return gone ? TDeleteResult::Deleted : TDeleteResult::Failed;
}
