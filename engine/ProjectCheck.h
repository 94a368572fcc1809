#pragma once
// Checking a project's parts against its checksum file, without joining them.

#include "ChecksumFile.h"
#include "EngineTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class TPartState {
    Sound,      // there, and its digest matches (or, without checksums, simply there)
    Missing,    // no regular file of that name
    Damaged,    // there, but its digest differs from the checksum file's
    Unreadable, // there, but reading it failed
};

struct TPartCheck {
    TPartState State = TPartState::Missing;
    // When Unreadable: what failed, "path: reason".
    std::string Reason;
};

struct TProjectCheck {
    // Whether the project has checksums, as ReadChecksumFile found its checksum file; the
    // parts are compared with digests only when Present, else only their presence is checked.
    TPartChecksums Checksums;
    // One entry per part, in joining order; empty when Stopped.
    std::vector<TPartCheck> Parts;
    // True when Stop was set before every part was read; Parts is then empty.
    bool Stopped = false;

    // True when the checksum file is Unreadable or Malformed: the parts could not be checked.
    bool Uncheckable() const;
    // True when every part is there and, where checksums are present, sound; never when the
    // checksum file exists but cannot be used.
    bool AllSound() const;
    // How many parts are in State.
    int Count(TPartState State) const;
};

using TCheckProgress = std::function<void(int Percent)>;

// Checks the parts PartNames (full paths) of the project file ProjectFileName against the
// checksum file beside it. Reads every present part once, in blocks, through TBlockFile and
// hashes it with TSha256; without usable checksums (Absent, Unreadable, Malformed) nothing is
// read (and OnProgress never called) and each part is Sound when it is a regular file. After
// every block OnProgress (when set) gets the percentage of all the parts' bytes read so far,
// and 100 at the end; Stop is looked at before each part and after each block: once it is
// true the check ends with Stopped. A part that cannot be read is Unreadable; nothing is
// raised for what is found on disk. Changes nothing on disk.
TProjectCheck CheckProject(const std::string& ProjectFileName, const TFileNameList& PartNames,
                           const TCheckProgress& OnProgress, const std::atomic<bool>& Stop);
