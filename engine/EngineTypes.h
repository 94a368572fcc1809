#pragma once

#include <string>
#include <vector>

// A file path or name: bytes, exactly as the file system gives them.
using TFileName = std::string;
// Full paths of the part files of a project, in joining order.
using TFileNameList = std::vector<TFileName>;
// One flag per part: true when the part file existed when the project was loaded.
using TFilesFound = std::vector<bool>;

// Outcome of a slicing or splicing run.
enum class TRunResult : int {
    NotDone = 0,   // nothing to do (no source, no project, or a part missing); nothing touched
    Cancelled = 1, // stopped by Cancel; what the run wrote is removed
    Done = 2,      // finished
};

// What the steps before a slicing or splicing run decided.
enum class TRunStart {
    Go,       // nothing stands in the way: the run may start
    Declined, // the user answered No to replacing an existing file; nothing changed
    Refused,  // a rule forbids the run; the reason has been shown
};
