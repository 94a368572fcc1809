#pragma once

#include "BlockFile.h"
#include "EngineTypes.h"
#include "PartLanes.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class TBackgroundSync;
class TStagedFile;

// Cuts one source file into a project: the project file, PartsCount part files and the
// parts' checksum file beside it. Runs on the caller's thread; the parts are copied and hashed
// in lanes, one per processor (PartLanes.h), and sent to the disk by a syncer's thread
// (BackgroundSync.h). At least every 16 MiB copied and once per part it reports progress
// through OnProgress (on the caller's thread) and looks at the run's stop token.
class TFileSlicer {
public:
    using TProgressEvent = std::function<void(TFileSlicer& Sender)>;

    // Chooses the source. A path that is not an existing file changes nothing silently; a
    // file that cannot be sized raises EInOutError (path + ": " + the reason) and changes
    // nothing. Otherwise stores the file and its stamp, sets the default project name and 2
    // parts.
    void SetFileName(const std::string& FileName);
    // Stores the project file name: Name with ".spr" appended unless its extension is
    // ".spr"; when Name names a directory, the default project name inside it
    // (ProjectNameFor).
    void SetProjectFileName(const std::string& Name);
    // Stores the count and sets the part size to the ceiling of FileSize / Count.
    void SetPartsCount(int Count);
    // Stores how many recovery files (RecoveryFile.h) the project gets, 0 for none (the
    // default). Raises std::out_of_range outside 0..MaxRecoveryCount; whether the layout fits
    // the parts count is checked by CheckOutputIsNotSource.
    void SetRecoveryCount(int Count);

    // Raises EEngineError when the project file or a part file of the current settings, or
    // a part listed by an existing project file of that name (which replacing it deletes),
    // is the source file itself (by any path), and when the source, project or a part name
    // cannot stand in a project file (a control byte, "\\", not UTF-8: the message names it)
    // or is too long for the file system (a name the run creates, its lock and temporary
    // files included: NameLimits.h).
    // With recovery files, raises EEngineError (MakeRecoveryLayout) when the parts and
    // recovery files together are more than the recovery code can hold.
    // Creates and deletes nothing.
    void CheckOutputIsNotSource() const;

    // The paths among the project file, the part files, the recovery files and the checksum
    // file of the current
    // settings where something exists already (whatever it is): what slicing would replace.
    // Touches nothing.
    TFileNameList ExistingOutputs() const;
    // Raises EInOutError naming the path when a symbolic link, FIFO, device, socket or
    // directory stands at the project path, a part path or the checksum path: slicing never
    // writes through or into one. Touches nothing.
    void CheckOutputsArePlainFiles() const;

    // Copies the source into unnamed part files, hashing each, then writes the checksum file
    // (ChecksumFileName of the project) and the project file the same way, and gives them
    // their names only when all are complete and on the disk: the parts, the recovery files,
    // the checksum file (which lists the parts and the recovery files), the project file
    // last. The recovery files are coded in a lane of their own, from the source read row by
    // row (SliceRecovery.h); an existing file at any of those names is replaced. When a project
    // stood at the project name, its files that the new project did not replace (parts with other
    // names, its checksum file) are deleted after that, never before: a run that fails or is
    // stopped leaves the old project whole, also when naming fails half-way (each replaced file is
    // kept under a hidden name until the end, and put back). Outputs belong to the running user,
    // with owner read and write, no execute bits, and the source's group and other bits masked by
    // the umask (OutputMode.h). Before copying, debris of killed runs is swept from the project's
    // directory (RemoveStaleTemporaryFiles), sparing the source, the outputs and the old project's
    // files. The project stays locked for the run: a second run on it fails at once. Stop may be
    // requested from any thread: the run looks at it before every part and after every block, and
    // ends with Cancelled. NotDone: no source chosen, nothing touched. Cancelled, or an error
    // (raised again): nothing of the run is left, and what stood at the output names stays. Among
    // the errors: the project is in use by another run; the source changed since it was chosen (it
    // is not at its end after the last part, or its size, modification or status change time
    // differ); fewer bytes read from the source than its size says (a /sys file). Raises
    // before touching anything when CheckOutputIsNotSource or CheckOutputsArePlainFiles fails.
    TRunResult SliceFile(std::stop_token Stop = {});

    const std::string& FileName() const { return FFileName; }
    const std::string& ProjectFileName() const { return FProjectFileName; }
    const TFileNameList& PartNames() const { return FPartNames; }
    int PartsCount() const { return FPartsCount; }
    int RecoveryCount() const { return FRecoveryCount; }
    std::int64_t FileSize() const { return FFileSize; }
    std::int64_t PartSize() const { return FPartSize; }
    int Progress() const { return FProgress; } // percentage of the source copied so far
    // Bytes of the source copied so far; with recovery files, the mean of the bytes copied and
    // the bytes coded into the recovery files.
    std::int64_t Copied() const { return FCopied; }
    // The file the run wrote last, as of the last progress report: the part that holds the
    // last byte copied (the first part before any); with recovery files, which are written
    // beside the parts, the project file.
    const std::string& FileBeingWritten() const;

    void SetOnProgress(TProgressEvent Handler) { FOnProgress = std::move(Handler); }

private:
    void MakePartNames();
    TFileNameList OutputNames() const;
    using TStagedParts = std::vector<std::unique_ptr<TStagedFile>>;
    // Copies the source into Parts, creating each part's staged file (Parts holds a place for
    // every part), one lane per processor, each part created, read, hashed and written by one
    // lane; with staged Recovery files, the parts are created first and other lanes code the
    // recovery files row by row from the source meanwhile (SliceRows). Every byte is sent to
    // the disk by Background. Digests gets every part's digest, then every recovery file's.
    // Returns the bytes copied, or nothing when stopped (after the blocks in hand).
    std::optional<std::int64_t> CopyParts(TBlockFile& Source, TStagedParts& Parts,
                                          std::deque<TStagedFile>& Recovery,
                                          std::vector<std::string>& Digests, unsigned Mode,
                                          TBackgroundSync& Background);
    void ReportProgress(std::int64_t Copied);
    bool Stopped() const { return FStop.stop_requested(); }
    void CheckSourceUnchanged(TBlockFile& Source, std::int64_t Copied) const;
    void WriteProjectFile(TStagedFile& Project) const;
    TFileNameList RecoveryNames() const;
    void WriteChecksumFile(TStagedFile& Checksums, const std::vector<std::string>& Digests) const;

    std::string FFileName;
    std::string FProjectFileName;
    TFileNameList FPartNames;
    int FPartsCount = 0;
    int FRecoveryCount = 0;
    std::int64_t FFileSize = 0;
    TFileStamp FFileStamp; // the source when it was chosen
    std::int64_t FPartSize = 0;
    int FProgress = 0;
    std::int64_t FCopied = 0;
    std::stop_token FStop; // of the run in progress
    TProgressEvent FOnProgress;
};
