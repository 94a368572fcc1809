/*
 * Turns what is known of a project's parts into one mark per part, from which Joinable and
 * NeedsRepairingJoin answer. PresenceVerdict goes by which files were found and how many recovery
 * files are usable, while DamageVerdict reads the marks off a damage map. CheckParts compares
 * checksums first and, unless that settles the matter, assesses the damage and merges both results
 * part by part.
 */
#include "PartsVerdict.h"

#include "FSUtils.h"
#include "FileChecks.h"
#include "ProgressPercent.h"

#include <algorithm>
#include <atomic>

namespace {

int UsableRecoveryFiles(const TRecoverySet& Set) {
    if (!Set.Found)
        return 0;
    // An empty fault string stands for a usable file; the others are not counted.
    return static_cast<int>(std::count(Set.Faults.begin(), Set.Faults.end(), std::string()));
}

TPartVerdict CheckedPart(const TPartCheck& Part) {
    switch (Part.State) {
    case TPartState::Sound:
        return {TPartMark::Sound, true, {}, {}};
    case TPartState::Missing:
        return {TPartMark::Missing, false, {}, {}};
    case TPartState::Damaged:
    case TPartState::Unreadable:
        break;
    }
    return {TPartMark::Damaged, true, {}, Part.Reason};
}

// Part as the checksum comparison found it (Checked), with what the damage map adds: a part the
// comparison found wanting may be rebuildable or found under another name; without checksums
// the map is the only comparison there is.
TPartVerdict CombinedPart(const TPartVerdict& Checked, const TPartVerdict& Mapped, bool Compared) {
    // Sound from the comparison is final only if digests were compared; otherwise it says no more
    // than that nothing was found wrong, and the map decides.
    if (Checked.Mark == TPartMark::Sound)
        return Compared ? Checked : Mapped;
    if (!Mapped.FoundAs.empty() || Mapped.Mark == TPartMark::Rebuildable) {
        TPartVerdict part = Mapped;
        // The map's mark is taken, but whether a file stands at the listed name remains the
        // comparison's finding.
        part.Present = Checked.Present;
        return part;
    }
    return Checked;
}

// Call this once the marks are settled, because Joinable counts them.
void SetRecoveryFilesNeeded(TPartsVerdict& Verdict, const TProjectDamage& Damage) {
    if (!Verdict.Joinable() && Damage.Map)
        Verdict.RecoveryFilesNeeded = Damage.Map->RecoveryFilesNeeded();
}

} // namespace

int TPartsVerdict::Count(TPartMark Mark) const {
    return static_cast<int>(std::count_if(
        Parts.begin(), Parts.end(), [Mark](const TPartVerdict& P) { return P.Mark == Mark; }));
}

// Rebuildable parts do not stand in the way of a join; a stopped check does, whatever its marks.
bool TPartsVerdict::Joinable() const {
    return !Stopped && Count(TPartMark::Missing) == 0 && Count(TPartMark::Damaged) == 0;
}

bool TPartsVerdict::NeedsRepairingJoin() const {
    return std::any_of(Parts.begin(), Parts.end(), [](const TPartVerdict& P) {
        return P.Mark == TPartMark::Rebuildable || !P.FoundAs.empty();
    });
}

TPartsVerdict PresenceVerdict(const std::string& ProjectFileName, const TProject& Project,
                              const TFilesFound& Found, const std::string& ChecksumProblem) {
    TPartsVerdict verdict;
    verdict.ChecksumProblem = ChecksumProblem;
    for (const bool found : Found)
        verdict.Parts.push_back({found ? TPartMark::Sound : TPartMark::Missing, found, {}, {}});
    const int missing = verdict.Count(TPartMark::Missing);
    // With no part missing or with a checksum problem, the recovery set is not loaded and
    // RecoveryCount keeps its default.
    if (missing == 0 || !ChecksumProblem.empty())
        return verdict;
    verdict.RecoveryCount = UsableRecoveryFiles(LoadRecoverySet(
        ProjectFileName, static_cast<int>(Project.PartNames.size()), Project.FileSize));
    // All or none: with 3 usable files, 2 missing parts both become rebuildable, while 4 missing
    // parts all stay missing.
    if (missing <= verdict.RecoveryCount)
        for (TPartVerdict& part : verdict.Parts)
            if (part.Mark == TPartMark::Missing)
                part.Mark = TPartMark::Rebuildable;
    return verdict;
}

TPartsVerdict DamageVerdict(const TProjectDamage& Damage) {
    TPartsVerdict verdict;
    verdict.Compared = Damage.Map.has_value();
    verdict.RecoveryCount = UsableRecoveryFiles(Damage.Set);
    for (std::size_t i = 0; i < Damage.Parts.size(); ++i) {
        const TPartLocation& location = Damage.Parts[i];
        TPartVerdict part;
        // Present speaks of the listed name only, so a part found elsewhere is not Present and has
        // its path in FoundAs instead.
        part.Present = !location.Renamed && FileExists(location.Path);
        if (location.Renamed)
            part.FoundAs = location.Path;
        const int file = static_cast<int>(i);
        if (!Damage.Map)
            part.Mark = part.Present || location.Renamed ? TPartMark::Sound : TPartMark::Missing;
        else if (const TFileDamage state = Damage.Map->State(file); state != TFileDamage::Sound) {
            // Rebuilding is asked about first, so a missing or damaged part keeps that mark only
            // when the map cannot restore it.
            part.Mark = Damage.Map->CanRebuild(file)    ? TPartMark::Rebuildable
                        : state == TFileDamage::Missing ? TPartMark::Missing
                                                        : TPartMark::Damaged;
            if (state == TFileDamage::Unreadable)
                part.Reason = Damage.Map->Reason(file);
        }
        verdict.Parts.push_back(part);
    }
    SetRecoveryFilesNeeded(verdict, Damage);
    return verdict;
}

TPartsVerdict CheckParts(const std::string& ProjectFileName, const TProject& Project,
                         const std::function<void(int Percent)>& OnProgress, std::stop_token Stop) {
    std::atomic<bool> stopped{false};
    // CheckProject takes a flag rather than a stop token, so this callback passes the request on;
    // it runs at once if the stop was already requested. The flag is declared first because it
    // must outlive the callback.
    const std::stop_callback onStop(Stop, [&stopped] { stopped = true; });
    const TProjectCheck check =
        CheckProject(ProjectFileName, Project.PartNames, OnProgress, stopped);
    TPartsVerdict verdict;
    if (check.Stopped) {
        verdict.Stopped = true;
        return verdict;
    }
    verdict.Compared = check.Checksums.State == TChecksumState::Present;
    verdict.ChecksumProblem =
        ChecksumFileProblem(check.Checksums, ChecksumFileName(ProjectFileName));
    for (const TPartCheck& part : check.Parts)
        verdict.Parts.push_back(CheckedPart(part));
    // A checksum problem ends the check here, as does every part matching its digest. Sound parts
    // without checksums go on to the assessment, since nothing has compared their contents yet.
    if (!verdict.ChecksumProblem.empty() ||
        (check.AllSound() && check.Checksums.State == TChecksumState::Present))
        return verdict;

    // This second pass reports percentages of its own total, so OnProgress may see the figure
    // start over. The callback returns false to stop, and an empty result is taken as stopped.
    const std::optional<TProjectDamage> damage =
        AssessProject(ProjectFileName, {}, [&](std::int64_t Done, std::int64_t Total) {
            if (OnProgress)
                OnProgress(ProgressPercent(Done, Total));
            return !Stop.stop_requested();
        });
    if (!damage) {
        // The marks gathered so far are dropped, so a stopped verdict looks the same whichever
        // pass was interrupted.
        verdict = {};
        verdict.Stopped = true;
        return verdict;
    }
    const TPartsVerdict mapped = DamageVerdict(*damage);
    for (std::size_t i = 0; i < verdict.Parts.size() && i < mapped.Parts.size(); ++i)
        verdict.Parts[i] = CombinedPart(verdict.Parts[i], mapped.Parts[i], verdict.Compared);
    // Updated only after the loop, which needs to know whether the checksum comparison alone had
    // compared anything.
    verdict.Compared = verdict.Compared || mapped.Compared;
    verdict.RecoveryCount = mapped.RecoveryCount;
    // Worked out again from the merged marks, which can differ from those DamageVerdict used.
    SetRecoveryFilesNeeded(verdict, *damage);
    return verdict;
}
