#pragma once
// Output files that stay invisible until they are whole.
//
// A staged file is created unnamed (O_TMPFILE) in the directory of its target and gets the
// target's name only when committed, so a run that is stopped, fails or is killed leaves no
// half-written file under a real name. Where the file system has no unnamed files it is a
// hidden ".fileslicer-XXXXXX.tmp" file in that directory (OwnFileNames.h), held under a lock
// while the run lives; RemoveStaleTemporaryFiles removes such a file once no living run holds it.
//
// A regular file that a commit replaces stays reachable under such a hidden name, locked, until
// the run keeps its results (ReleaseReplaced) or withdraws them (Withdraw puts it back): a run
// that fails half-way through naming its files leaves every old file where it was.

#include "BlockFile.h"
#include "EngineTypes.h"
#include "FileDescriptor.h"

#include <optional>
#include <string>

class TStagedFile {
public:
    // Creates the unnamed file beside Target with the permission bits Mode (where the file
    // system keeps permission bits at all). Raises EInOutError naming Target when it cannot
    // be created.
    TStagedFile(std::string Target, unsigned Mode);
    TStagedFile(const TStagedFile&) = delete;
    TStagedFile& operator=(const TStagedFile&) = delete;
    // Uncommitted: nothing is left on disk under any name; the space is freed in the
    // background (BackgroundClose.h). Committed: the file stays (and a replaced file still
    // kept is released).
    ~TStagedFile();

    // Writes; errors name the target. A writer may Sync as soon as it has written the whole
    // file, so that Commit finds it on the disk already. Closed by Commit: a write after it
    // raises EInOutError.
    TBlockFile& File() { return *FWriter; }
    // Finishes the file and names it, the one way to do either: flushes what is written,
    // forces it to the disk, gives it the target's name, replacing what is there in one step,
    // and closes it; a regular file replaced stays reachable under a hidden name until
    // ReleaseReplaced or Withdraw. On failure raises EInOutError naming the target, leaving
    // the target as it was.
    void Commit();
    // Undoes a commit when the run fails later; never raises. The file replaced goes back to
    // the target's name; when nothing was replaced, the target is removed if it still names
    // the file this object committed.
    void Withdraw() noexcept;
    // Ends a commit that the run keeps: the file replaced loses its hidden name, and its space
    // is freed in the background. Never raises.
    void ReleaseReplaced() noexcept;

    const std::string& Target() const { return FTarget; }

private:
    void CreateUnnamed(const std::string& Dir);
    void CreateNamed(const std::string& Dir);
    void KeepReplaced();
    void RestoreReplaced(bool TargetIsNew) noexcept;
    void LinkUnder(const std::string& Name);

    std::string FTarget;
    unsigned FMode = 0;
    TFileDescriptor FFile;
    std::string FTemporaryName; // the named fallback's name; empty for an unnamed file
    std::uint64_t FDevice = 0;
    std::uint64_t FInode = 0;
    bool FCommitted = false;
    std::optional<TBlockFile> FWriter;
    std::string FReplaced;         // the hidden name of the file a commit replaced; empty when none
    TFileDescriptor FReplacedFile; // that file, open and locked
    bool FReplacedMoved = false;   // renamed away (no hard links here), not linked
};

// Forces the names in Dir to the disk where the file system allows; failures are ignored
// (the files' data is already on the disk).
void SyncDirectory(const std::string& Dir) noexcept;

// Removes from Dir what killed runs left behind and nothing else: each regular file, owned by
// the running user, whose name has exactly the form of a temporary file or (when empty) of a
// lock file (OwnFileNames.h), that no living run holds a lock on, and that is none of Spared
// (the files the calling run reads or writes, compared by name and by the file they name).
// Never raises, never follows a link.
void RemoveStaleTemporaryFiles(const std::string& Dir, const TFileNameList& Spared = {}) noexcept;
