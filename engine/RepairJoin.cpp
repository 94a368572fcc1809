/*
 * Joins a project by one of two routes: row by row through the recovery data when there is a
 * damage map, otherwise by copying the parts in order. Both write into the same staged file, which
 * a background syncer sends to the disk meanwhile. The target name is touched only after the copy
 * has finished, the digests have matched and the sync has been waited for.
 */
#include "RepairJoin.h"

#include "BackgroundSync.h"
#include "BlockFile.h"
#include "Errors.h"
#include "OutputGuard.h"
#include "OutputMode.h"
#include "RowJoin.h"
#include "RunLock.h"
#include "RunMessages.h"
#include "Sha256.h"
#include "StagedFile.h"

#include <algorithm>
#include <memory>

namespace {

constexpr std::size_t CopyBlock = 1 << 20;

// A part with no listed digest is joined without a SHA-256 comparison.
bool Expects(const TPartChecksums& Checksums, std::size_t Part) {
    return Checksums.State == TChecksumState::Present && Part < Checksums.Digests.size();
}

// Copies every part, in order, from where Damage locates it into Joined, each compared with its
// checksum; false when stopped.
bool CopyParts(const TProjectDamage& Damage, TBlockFile& Joined,
               const TRecoveryProgress& OnProgress) {
    const auto buffer = std::make_unique_for_overwrite<char[]>(CopyBlock);
    std::int64_t total = 0;
    for (std::size_t part = 0; part < Damage.Parts.size(); ++part) {
        const std::int64_t length = ProjectPartLength(Damage.Project, part);
        const std::string& path = Damage.Parts[part].Path;
        TBlockFile file = TBlockFile::OpenRead(path);
        TSha256 hash;
        std::int64_t done = 0;
        while (const std::size_t got = file.ReadDirect(buffer.get(), CopyBlock)) {
            hash.Update(buffer.get(), got);
            Joined.WriteDirect(buffer.get(), got);
            done += static_cast<std::int64_t>(got);
            total += static_cast<std::int64_t>(got);
            // Gives up at the first excess chunk instead of copying on. For a part recorded as
            // 1,500,000 bytes, a second full chunk brings the count to 2,097,152 and raises.
            if (done > length)
                throw EEngineError("Файл " + path + " длиннее, чем записано в проекте");
            if (OnProgress && !OnProgress(total, Damage.Project.FileSize))
                return false;
        }
        // Tested before the length, so a truncated part that has a listed digest is reported as
        // damaged rather than as too short.
        if (Expects(Damage.Checksums, part) && hash.Final() != Damage.Checksums.Digests[part])
            throw DamagedPartError(path);
        if (done != length)
            throw EEngineError("Файл " + path + " короче, чем записано в проекте");
    }
    return true;
}

// Joins the parts through the recovery data in one pass; false when stopped.
bool JoinThroughRecovery(const TProjectDamage& Damage, TBlockFile& Joined,
                         std::vector<int>& Rebuilt, const TRecoveryProgress& OnProgress) {
    TProjectDamage damage = Damage; // its map gains what the pass finds
    std::vector<std::string> digests;
    if (!JoinRows(damage, Joined, digests, Rebuilt, OnProgress))
        return false;
    for (std::size_t part = 0; part < digests.size(); ++part) {
        if (!Expects(damage.Checksums, part) || digests[part] == damage.Checksums.Digests[part])
            continue;
        // The digest can fail although every block passed its own check; the message then depends
        // on whether the part had rebuilt blocks or was only read.
        if (std::find(Rebuilt.begin(), Rebuilt.end(), part) != Rebuilt.end())
            throw EEngineError(NotRebuiltText(damage.FileName(static_cast<int>(part))));
        throw DamagedPartError(damage.Parts[part].Path);
    }
    return true;
}

} // namespace

TRunResult JoinRepairing(const TProjectDamage& Damage, const std::string& Target,
                         std::vector<int>& Rebuilt, const TRecoveryProgress& OnProgress) {
    // Refusal comes before any lock or staged file exists. Without a map only absence is tested
    // here; wrong sizes surface in CopyParts.
    if (Damage.Map) {
        if (const std::string reason = BeyondRepairReason(Damage); !reason.empty())
            throw EEngineError(reason);
    } else
        for (const TPartLocation& part : Damage.Parts)
            if (!FileExists(part.Path))
                throw EEngineError(BeyondRepairReason(Damage) +
                                   "; недостаёт: " + ExtractFileName(part.Path));
    const TRunLock targetLock(Target, TLockKind::Exclusive,
                              "Файл " + Target + " уже склеивается другим запуском программы");
    // Shared, so several joins may read the project at once, while RepairProject, which locks the
    // same name exclusively, is kept out.
    const TRunLock projectLock(Damage.ProjectFileName, TLockKind::Shared,
                               ProjectInUseText(Damage.ProjectFileName));
    // Cleared here because the plain copy never fills it; a caller's old entries would otherwise
    // remain.
    Rebuilt.clear();
    TStagedFile joined(Target, NewOutputMode(FileStampByName(Damage.ProjectFileName).Mode));
    TBackgroundSync background; // after the file whose descriptor it syncs
    joined.File().SyncInBackground(background);
    const bool done = Damage.Map ? JoinThroughRecovery(Damage, joined.File(), Rebuilt, OnProgress)
                                 : CopyParts(Damage, joined.File(), OnProgress);
    // The wait must end before the commit, so that the name never points to data still on its way
    // to the disk. After a stop it is skipped.
    if (!done || !background.Wait())
        return TRunResult::Cancelled;
    TOutputGuard output;
    output.Commit(joined);
    SyncDirectory(ExtractFileDir(Target));
    // Last on purpose: if the directory sync raises, the guard is destroyed without having been
    // told to keep the output.
    output.Keep();
    return TRunResult::Done;
}
