#pragma once
// Where a project's parts and recovery files are damaged, block by block, and what of it the
// recovery data can rebuild.

#include "EngineTypes.h"
#include "RecoverySet.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class TFileDamage {
    Sound,      // there, the right size, every block matches its checksum
    Missing,    // no regular file of that name (or, for a recovery file, not usable at all)
    WrongSize,  // there, but longer or shorter than it should be
    Damaged,    // there and the right size, but blocks differ from their checksums
    Unreadable, // there, but reading it failed
};

// A row's blocks are usable or not; a row can be rebuilt when no more of its k + N blocks are
// unusable than there are recovery files. File j is part j below k, else recovery file j - k + 1.
class TDamageMap {
public:
    // Every block of every file usable, every file Sound.
    explicit TDamageMap(const TRecoveryLayout& Layout);

    const TRecoveryLayout& Layout() const { return FLayout; }
    // Records block Block of row Row as unusable (absent or not matching its checksum).
    void MarkBad(std::int64_t Row, int Block);
    // Records file File as State, with Reason ("path: reason") where there is one. Missing,
    // Damaged and Unreadable make all its blocks unusable (a file that cannot be used at all);
    // Sound and WrongSize leave them as they are.
    void SetState(int File, TFileDamage State, const std::string& Reason = {});

    bool Bad(std::int64_t Row, int Block) const;
    int BadInRow(std::int64_t Row) const;
    bool RowRepairable(std::int64_t Row) const;
    TFileDamage State(int File) const { return FStates[File]; }
    const std::string& Reason(int File) const { return FReasons[File]; }
    // How many of the file's blocks are unusable.
    std::int64_t BadBlocks(int File) const;

    // True when every file is Sound.
    bool AllSound() const;
    // True when file File can be written whole again: every unusable block of it lies in a
    // row that can be rebuilt (a Sound file trivially).
    bool CanRebuild(int File) const;
    // True when every file that is not Sound can be rebuilt.
    bool Repairable() const;
    // The most unusable blocks in one row (parts and recovery files): how many recovery files
    // it would have taken to rebuild everything, had the damage been what it is. More than
    // RecoveryCount exactly when the project cannot be repaired.
    int RecoveryFilesNeeded() const;

private:
    TRecoveryLayout FLayout;
    std::vector<std::uint8_t> FBad; // RowCount x (k + N), row by row
    std::vector<TFileDamage> FStates;
    std::vector<std::string> FReasons;
};

// Told by a pass over a project's blocks, after each block, how many bytes of Total it has got
// through (Done reaches Total at the end); returns false to stop the pass.
using TRecoveryProgress = std::function<bool(std::int64_t Done, std::int64_t Total)>;

// Reads every part of PartPaths (k full paths) and every usable recovery file of Set once,
// block by block, compares each block with its checksum in Set and returns the map. A part
// whose size differs is WrongSize, its blocks read as far as they go (the rest as zeros) and
// compared all the same. OnProgress, when set, is told after every block (Total is
// (k + N) x PartSize, a file not read counting at once); nullopt when it asked to stop. Raises
// nothing for what it finds on disk; changes nothing.
std::optional<TDamageMap> MapDamage(const TRecoverySet& Set, const TFileNameList& PartPaths,
                                    const TRecoveryProgress& OnProgress = {});

// MapDamage of the recovery files alone: the parts' blocks are left usable and unread.
// OnProgress as MapDamage gives it (Total is N x PartSize).
std::optional<TDamageMap> MapRecoveryFiles(const TRecoverySet& Set,
                                           const TRecoveryProgress& OnProgress = {});
