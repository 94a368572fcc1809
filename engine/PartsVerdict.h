#pragma once
// What can be said of each part of a project without joining it: sound, missing, damaged, or
// lost or damaged but rebuildable from the project's recovery files; and whether the join can
// go ahead (repairing on the way) or which parts must be copied again.

#include "EngineTypes.h"
#include "ProjectCheck.h"
#include "RepairProject.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

enum class TPartMark {
    Sound,       // there, or found under another name, and matching its checksum where one exists
    Missing,     // not there, and the recovery data cannot rebuild it
    Damaged,     // there, but not as it was cut (or unreadable), and not rebuildable
    Rebuildable, // missing or damaged, and the recovery data can rebuild it in the join
};

struct TPartVerdict {
    TPartMark Mark = TPartMark::Sound;
    bool Present = true; // a regular file stands at the name the project lists
    std::string FoundAs; // where a missing part was found by its content; empty otherwise
    std::string Reason;  // why it could not be read ("path: reason"); empty otherwise
};

struct TPartsVerdict {
    // One entry per part, in joining order; empty when Stopped.
    std::vector<TPartVerdict> Parts;
    // Whether the parts' contents were compared (with the checksum file, or block by block
    // with the recovery files' tables); when not, only their presence was looked at.
    bool Compared = false;
    // Why the checksum file cannot be used (ChecksumFileProblem); empty when it can or when
    // there is none. Nothing is marked rebuildable then.
    std::string ChecksumProblem;
    // The usable recovery files of the project.
    int RecoveryCount = 0;
    // When some part cannot be rebuilt although recovery files exist: how many it would take.
    int RecoveryFilesNeeded = 0;
    bool Stopped = false;

    int Count(TPartMark Mark) const;
    // True when no part is Missing or Damaged: the join can go ahead.
    bool Joinable() const;
    // True when the join must rebuild a part or take one found under another name.
    bool NeedsRepairingJoin() const;
};

// The verdict when the project ProjectFileName (Project as read) is loaded, from what is on
// disk without reading a part: Found says which parts are there (TFileSplicer::FilesFound).
// The missing parts are Rebuildable when ChecksumProblem (the splicer's) is empty and the
// project has at least as many usable recovery files as parts are missing (the join then
// finds out whether the rest is sound enough); else Missing. Reads the recovery files' headers
// and tables only; raises nothing for what it finds on disk; changes nothing.
TPartsVerdict PresenceVerdict(const std::string& ProjectFileName, const TProject& Project,
                              const TFilesFound& Found, const std::string& ChecksumProblem);

// What Damage (AssessProject) says of each part: a part the map finds unsound is Rebuildable
// when the map can rebuild it, else Damaged (Missing when it is not there); a part found under
// another name is Sound with FoundAs. Without recovery data, a part not there is Missing and
// every other part Sound, unchecked.
TPartsVerdict DamageVerdict(const TProjectDamage& Damage);

// Checks every part of the project ProjectFileName (Project as read) as a user asks for it:
// first each part against the checksum file (CheckProject: every byte of every present part
// read once); then, only when a part is missing or damaged, or the project has recovery files
// but no checksum file, the damage is mapped block by block (AssessProject over the project's
// directory), which tells which parts the recovery data can rebuild and finds missing parts
// under other names. OnProgress gets the percentage of each of the two stages in turn. Stop is
// looked at after every block: the verdict is then Stopped. Raises what ReadProject raises (the
// project file changed since it was loaded); nothing for what it finds otherwise. Changes
// nothing on disk.
TPartsVerdict CheckParts(const std::string& ProjectFileName, const TProject& Project,
                         const std::function<void(int Percent)>& OnProgress, std::stop_token Stop);
