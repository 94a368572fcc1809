#pragma once

#include <string>

enum class TDeleteResult : int {
    Failed = 0,   // a deletion failed: earlier parts are gone, the project file stays
    NotFound = 1, // the project file does not exist; nothing deleted
    ReadOnly = 2, // the project file or an existing part is read-only; nothing deleted
    Deleted = 3,  // every existing listed part, then the project file, deleted
};

// Deletes a whole project: its existing part files, then the project file, only when none
// of them is read-only. A listed path that is not a regular file counts as absent. Raises
// (deleting nothing) when the project file cannot be read or is malformed.
TDeleteResult DeleteProject(const std::string& ProjectFileName);
