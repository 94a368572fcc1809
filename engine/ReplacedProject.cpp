/*
 * Records the path, device and inode of an old project's files on construction, and later removes
 * those whose path still leads to the same inode. Construct it before the new project is written,
 * or the new files would be noted as old ones.
 */
#include "ReplacedProject.h"

#include "BackgroundClose.h"
#include "ChecksumFile.h"
#include "DeleteProject.h"
#include "FileChecks.h"
#include "RecoveryFile.h"

#include <exception>
#include <sys/stat.h>

TReplacedProject::TReplacedProject(const std::string& ProjectFileName) {
    if (!FileExists(ProjectFileName))
        return;
    TFileNameList parts;
    try {
        parts = ExistingProjectParts(ProjectFileName);
    } catch (const std::exception&) {
        return;
    }
    for (const TFileName& part : parts)
        Note(part);
    // Tries every number, so a gap in the recovery files does not end the search; Note skips
    // absent names.
    for (int n = 1; n <= MaxRecoveryCount; ++n)
        Note(RecoveryFileName(ProjectFileName, n));
    Note(ChecksumFileName(ProjectFileName));
}

void TReplacedProject::Note(const std::string& Path) {
    struct stat st {};
    if (::lstat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        FFiles.push_back({Path, st.st_dev, st.st_ino});
}

void TReplacedProject::RemoveLeftovers() const noexcept {
    for (const TNoted& file : FFiles) {
        struct stat st {};
        // A new file renamed over the old name has another inode, so it is kept.
        if (::lstat(file.Path.c_str(), &st) != 0 || st.st_dev != file.Device ||
            st.st_ino != file.Inode)
            continue;
        try {
            std::string reason;
            RemoveFileInBackground(file.Path, reason);
        } catch (...) {
            // Out of memory for the reason's text: the file stays.
        }
    }
}

TFileNameList TReplacedProject::Files() const {
    TFileNameList paths;
    for (const TNoted& file : FFiles)
        paths.push_back(file.Path);
    return paths;
}
