#pragma once
// The old project a slice replaces, removed only once the new one is complete.

#include "EngineTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class TReplacedProject {
public:
    // Notes which files of the project at ProjectFileName, if one is there, belong to it:
    // the listed parts that are regular files, and its checksum file. A project file that
    // cannot be read (malformed, too big, unreadable, listing itself) notes nothing: its
    // parts are unknown, so only the project file itself is replaced. Touches nothing.
    explicit TReplacedProject(const std::string& ProjectFileName);

    // Removes each noted file that still stands unchanged at its name (the same file as when
    // it was noted), so whatever the new project wrote over an old name stays. Names go at
    // once, space is freed in the background (BackgroundClose.h). A file that cannot be
    // removed stays; never raises.
    void RemoveLeftovers() const noexcept;
    // The paths of the noted files.
    TFileNameList Files() const;

private:
    struct TNoted {
        std::string Path;
        std::uint64_t Device = 0;
        std::uint64_t Inode = 0;
    };
    void Note(const std::string& Path);

    std::vector<TNoted> FFiles;
};
