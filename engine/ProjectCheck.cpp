/*
 * Compares a project's parts with the digests of its checksum file, spreading the reading over
 * lanes. CheckProject first settles the parts that are missing or have nothing to be compared
 * with, then hands the others out as jobs. Each job hashes one part block by block and reports the
 * bytes read; the answer to that report says whether to go on. A read error stays with its part,
 * while a stop discards all results.
 */
#include "ProjectCheck.h"

#include "BlockFile.h"
#include "Errors.h"
#include "FSUtils.h"
#include "PartLanes.h"
#include "ProgressPercent.h"
#include "Sha256.h"

#include <algorithm>
#include <optional>

namespace {

// The digest of the file Path, read in blocks; nothing when the run is to stop first.
std::optional<std::string> Digest(const std::string& Path, TLaneProgress& Progress) {
    // Every lane reads in a disk buffer's blocks, straight past the file's own buffer.
    const std::size_t size = DiskBufferSize();
    char* const buffer = Progress.Buffer(size);
    TBlockFile file = TBlockFile::OpenRead(Path);
    TSha256 hash;
    while (const std::size_t n = file.ReadDirect(buffer, size))
        if (hash.Update(buffer, n); !Progress.Advance(static_cast<std::int64_t>(n)))
            return std::nullopt;
    file.Close();
    return hash.Final();
}

// The state of the present part Path against its Digest.
TPartCheck CheckPart(const std::string& Path, const std::string& Expected,
                     TLaneProgress& Progress) {
    try {
        const std::optional<std::string> digest = Digest(Path, Progress);
        // No digest means the run was stopped. Sound is then only a filler, since CheckProject
        // returns no parts after a stop.
        return {digest && *digest != Expected ? TPartState::Damaged : TPartState::Sound, {}};
    } catch (const EInOutError& error) {
        return TPartCheck{TPartState::Unreadable, error.what()};
    }
}

std::int64_t TotalSize(const TFileNameList& PartNames) {
    std::int64_t total = 0;
    for (const std::string& part : PartNames)
        if (FileExists(part))
            total += std::max<std::int64_t>(FileSizeByName(part), 0);
    return total;
}

} // namespace

bool TProjectCheck::Uncheckable() const {
    return Checksums.State == TChecksumState::Unreadable ||
           Checksums.State == TChecksumState::Malformed;
}

// A project without parts passes the count, as 0 equals 0.
bool TProjectCheck::AllSound() const {
    return !Stopped && !Uncheckable() && Count(TPartState::Sound) == static_cast<int>(Parts.size());
}

int TProjectCheck::Count(TPartState State) const {
    return static_cast<int>(
        std::count_if(Parts.begin(), Parts.end(),
                      [State](const TPartCheck& Part) { return Part.State == State; }));
}

TProjectCheck CheckProject(const std::string& ProjectFileName, const TFileNameList& PartNames,
                           const TCheckProgress& OnProgress, const std::atomic<bool>& Stop) {
    TProjectCheck check;
    check.Checksums = ReadChecksumFile(ChecksumFileName(ProjectFileName), PartNames);
    const bool compare = check.Checksums.State == TChecksumState::Present;
    check.Parts.resize(PartNames.size());
    std::vector<std::size_t> present; // the parts to read
    for (std::size_t i = 0; i < PartNames.size(); ++i)
        if (!FileExists(PartNames[i]))
            check.Parts[i] = {TPartState::Missing, {}};
        else if (!compare)
            check.Parts[i] = {TPartState::Sound, {}};
        else
            present.push_back(i);
    if (!compare)
        return check;
    const std::int64_t total = TotalSize(PartNames);
    // Each lane hashes a part of its own.
    const int parts = static_cast<int>(present.size());
    const bool done = RunInLanes(
        parts,
        [&](int Part, TLaneProgress& Progress) {
            // Part counts only the present parts: when parts 0 and 2 are there, job 1 is part 2.
            // Each job writes its own element of a vector sized beforehand, so the lanes need no
            // lock for it.
            const std::size_t i = present[static_cast<std::size_t>(Part)];
            check.Parts[i] = CheckPart(PartNames[i], check.Checksums.Digests[i], Progress);
        },
        [&](std::int64_t Done) {
            // The total was measured before reading, so a part that has grown since could push
            // Done past it.
            if (OnProgress)
                OnProgress(ProgressPercent(std::min(Done, total), total));
            return !Stop.load();
        },
        {}, BalancedLaneCount(parts));
    // Stop is looked at again because it may have been set after the last block was reported.
    if (!done || Stop.load())
        return {check.Checksums, {}, true};
    if (OnProgress)
        OnProgress(100);
    return check;
}
