#pragma once
// The recovery files found beside a project, and which of them can be used.

#include "EngineTypes.h"
#include "RecoveryFile.h"

#include <string>
#include <vector>

struct TRecoverySet {
    // False when no recovery file of this project could be read (none there, or none sound
    // and made for this project); then nothing below is set.
    bool Found = false;
    TRecoveryLayout Layout;
    // The block checksums every usable recovery file carries.
    TBlockChecksums Checksums;
    // RecoveryCount entries: the path of recovery file n + 1, and why it cannot be used
    // ("path: reason", in Russian), empty when it can.
    TFileNameList Paths;
    std::vector<std::string> Faults;

    bool Usable(int File) const { return Faults[File].empty(); }
};

// Reads the headers and tables of the recovery files of the project ProjectFileName, which has
// PartsCount parts of a SourceSize-byte source. The first sound file among
// RecoveryFileName(ProjectFileName, 1 .. MaxRecoveryCount) that is made for such a project
// (its parts count and source size, and its index that of its name) gives the layout and the
// table; another file 1 .. N is usable when it is sound and carries the same layout and table.
// A file that is absent, unreadable, damaged or from another project is not usable, with its
// reason. Never raises for what it finds on disk; changes nothing.
TRecoverySet LoadRecoverySet(const std::string& ProjectFileName, int PartsCount,
                             std::int64_t SourceSize);
