#pragma once

#include "EngineTypes.h"

#include <string>

enum class TDeleteResult : int {
    Failed = 0,   // a deletion failed: earlier parts are gone, the project file stays
    NotFound = 1, // the project file does not exist; nothing deleted
    ReadOnly = 2, // the project file or an existing part or checksum file is read-only
    Deleted = 3,  // every existing listed part, the checksum file, then the project file, gone
};

// How a project's files go: removed for good, or moved to the user's desktop trash (Trash.h).
enum class TDeleteMode { Remove, Trash };
// The mode DeleteProject uses in this program; Remove until set.
void SetProjectDeletionMode(TDeleteMode Mode);
TDeleteMode ProjectDeletionMode();

// Deletes a whole project: its existing part files, then its recovery files (RecoveryFileName,
// .rec1 to .rec8) and its checksum file (ChecksumFileName;
// a project may have none), then the project file, only when none of them is read-only
// (nothing is deleted otherwise). The names go at once; the space of large parts is freed in
// the background (BackgroundClose.h). The project is locked meanwhile (RunLock.h): when
// another run holds it, raises EEngineError saying it is in use, deleting nothing. Only
// regular files are deleted: a listed path or a checksum path that is a symbolic link, a
// directory, a FIFO or a device counts as absent and stays. Raises, deleting nothing, when the
// project file cannot be read (EInOutError with the system's reason) or is malformed, and when
// it lists itself as a part under any name (EEngineError). On Failed, FailureReason holds
// "path: the system's reason" for the file that could not be deleted; on ReadOnly, the path
// of the first read-only file. In the Trash mode (ProjectDeletionMode) every file is moved
// to the trash instead, its space kept there; when any of them is on another volume than the
// trash, gives Failed with that file's reason before anything is moved.
TDeleteResult DeleteProject(const std::string& ProjectFileName, std::string& FailureReason);
// The listed parts of project P that are regular files (not links or other objects): what
// deleting P removes besides P. Raises as DeleteProject does for a project it cannot read.
TFileNameList ExistingProjectParts(const std::string& ProjectFileName);
