#pragma once
// Finding the parts of a project that were renamed or moved: a part is known by its size and
// its SHA-256 in the project's checksum file.

#include "ChecksumFile.h"
#include "EngineTypes.h"
#include "ProjectFile.h"

#include <cstdint>
#include <string>
#include <vector>

struct TPartLocation {
    TFileName Path;       // where the part is read: its listed path, or where it was found
    bool Renamed = false; // true when found under another name than the listed one
};

// The bytes part Part (0-based) of Project holds: the parts are cut at the ceiling of
// FileSize / parts count, the last non-empty one shorter, any after it empty.
std::int64_t ProjectPartLength(const TProject& Project, std::size_t Part);

// Where each part of Project is: its listed path when a regular file stands there (sound or
// not); otherwise, when Checksums is Present and the part is not empty, the first regular file
// (in name order, links not followed) of exactly the part's length in the project's directory
// or in one of Dirs whose SHA-256 is the part's digest, the files at the other parts' listed
// names left unread; otherwise the listed path (missing).
// Hashes each candidate once however many parts share its length. Reads only; never raises for
// what it finds on disk (an unreadable candidate or directory is passed over).
std::vector<TPartLocation> LocateParts(const TProject& Project, const TPartChecksums& Checksums,
                                       const TFileNameList& Dirs);
