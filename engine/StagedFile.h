#pragma once
// Output files that stay invisible until they are whole.
//
// A staged file is created unnamed (O_TMPFILE) in the directory of its target and gets the
// target's name only when committed, so a run that is stopped, fails or is killed leaves no
// half-written file under a real name. Where the file system has no unnamed files it is a
// hidden ".fileslicer-XXXXXX" file in that directory, held under a lock while the run lives;
// RemoveStaleTemporaryFiles removes such a file once no living run holds it.

#include "FileService.h"

#include <optional>
#include <string>

class TStagedFile {
public:
    // Creates the unnamed file beside Target with the permission bits Mode. Raises
    // EInOutError naming Target when it cannot be created.
    TStagedFile(std::string Target, unsigned Mode);
    TStagedFile(const TStagedFile&) = delete;
    TStagedFile& operator=(const TStagedFile&) = delete;
    // Uncommitted: nothing is left on disk under any name; the space is freed in the
    // background (BackgroundClose.h). Committed: the file stays.
    ~TStagedFile();

    // Writes; errors name the target.
    TBlockFile& File() { return *FWriter; }
    // Gives the file an owner and group (and its mode again, which a change of owner may clear).
    void SetOwner(unsigned Owner, unsigned Group);
    // Flushes what is written, forces it to the disk and closes the writer; the file stays
    // open and unnamed. Raises EInOutError naming the target.
    void Finish();
    // Gives the finished file the target's name, replacing what is there in one step, and
    // closes it; the space of a replaced regular file is freed in the background. On failure raises
    // EInOutError naming the target, leaving the target as it was.
    void Commit();
    // Removes the target when it still names the file this object committed; never raises.
    // Used to undo a commit when the run fails later.
    void Withdraw() noexcept;

    const std::string& Target() const { return FTarget; }

private:
    void CreateUnnamed(const std::string& Dir);
    void CreateNamed(const std::string& Dir);
    void LinkUnder(const std::string& Name);
    void CloseFile();

    std::string FTarget;
    unsigned FMode = 0;
    int FFd = -1;
    std::string FTemporaryName; // the named fallback's name; empty for an unnamed file
    std::uint64_t FDevice = 0;
    std::uint64_t FInode = 0;
    bool FCommitted = false;
    std::optional<TBlockFile> FWriter;
};

// Forces the names in Dir to the disk where the file system allows; failures are ignored
// (the files' data is already on the disk).
void SyncDirectory(const std::string& Dir) noexcept;

// Removes from Dir every ".fileslicer-*" regular file (a temporary or lock file) that no
// living run holds a lock on: what killed runs left behind. Never raises, never follows a
// link, never touches anything else.
void RemoveStaleTemporaryFiles(const std::string& Dir) noexcept;

// Tests turn unnamed files off (false) to exercise the named fallback; true restores them.
void SetUnnamedFilesAllowed(bool Allowed);
