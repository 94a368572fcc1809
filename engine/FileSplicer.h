#pragma once

#include "BlockFile.h"
#include "ChecksumFile.h"
#include "EngineTypes.h"
#include "Errors.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

class TBackgroundSync;
class TLaneProgress;
class TCopyQueue;

// Rebuilds an original file from its project: concatenates the parts, in project order,
// into OutputDir + FileName, checking each part against the project's checksum file when
// there is one. Runs on the caller's thread; a verified join copies the parts on a copier's
// thread (CopyQueue.h) and hashes them in lanes (PartLanes.h), the disk writes go on on a syncer's
// thread (BackgroundSync.h). At least every 16 MiB copied and once per part it reports progress
// through OnProgress (on the caller's thread) and looks at the run's stop token.
class TFileSplicer {
public:
    using TProgressEvent = std::function<void(TFileSplicer& Sender)>;

    // Loads a project and returns true. A path that is not an existing file or whose
    // extension is not exactly ".spr" is ignored: false. Missing parts are flagged in
    // FilesFound; the project is loaded all the same. When the project cannot be read or is
    // malformed, raises the reader's error; the splicer then keeps its previous project whole.
    // Resets the output directory to the project's directory. Reads the checksum file beside
    // the project (see ChecksumProblem). Says nothing to the user: LoadProject (SpliceRun.h)
    // does.
    bool SetProjectFileName(const std::string& FileName);
    // Whether SpliceFile checks the parts against the checksum file (on by default). Turning
    // it off is the only way to join a project whose checksum file cannot be used.
    void SetVerify(bool Verify) { FVerify = Verify; }
    // Why the loaded project's parts cannot be checked although it has a checksum file (it
    // cannot be read, is not a regular file, or is not a checksum file of exactly these
    // parts): ChecksumFileProblem's text. Empty when verification is off, or the project has
    // no checksum file or a usable one.
    std::string ChecksumProblem() const;
    // Stores the output directory, ending it with "/".
    void SetOutputDir(const std::string& Dir);

    // Stop may be requested from any thread: the run looks at it before every part and after
    // every block, and ends with Cancelled.
    // NotDone: no project, or a part flagged missing; nothing touched. Raises EEngineError
    // "Проверить части нельзя: " + ChecksumProblem(), touching nothing, when that is not
    // empty: a join with verification on never goes unchecked. Cancelled or raised:
    // nothing of the run is left and an existing target is left as it was. Done: the target
    // holds the joined parts, which matched the recorded size. Writes to an unnamed file in
    // the target's directory that replaces the target in one step, only once complete and on
    // the disk. The joined file belongs to the running user; its permission bits are those
    // every part has (read through links), as OutputMode.h gives them: a replaced target of
    // the user's keeps its bits when they give no one more than the parts do. The replaced
    // file stays reachable under a hidden name until the new one is named, and is put back
    // when naming fails. Before copying, debris of killed runs is swept from the output
    // directory, sparing the target and the project's files. For the whole
    // run the target is locked and the project shares a lock with other joins: a second
    // join into the target, or a slice into the project, fails at once. Errors name the
    // target, never a temporary file. Raises EEngineError, touching nothing, when the target
    // is the project file or one of its parts, and as soon as the parts hold more than the
    // recorded size, or when CheckNamesFit fails; EInOutError, touching nothing, when
    // CheckTargetIsPlainFile fails. When
    // Verifies(), each part's SHA-256 is computed while it is copied and compared at its end:
    // a part that differs stops the run with EEngineError "Файл P повреждён: контрольная
    // сумма не совпадает" (P its path) and is remembered in DamagedPart. Without
    // verification the kernel copies the bytes where it can.
    TRunResult SpliceFile(std::stop_token Stop = {});
    // Raises EEngineError when the target is the project file or one of its parts (by any
    // path), which joining would destroy. Creates and deletes nothing.
    void CheckTargetIsNotInProject() const;
    // Raises EInOutError naming the target when a symbolic link, FIFO, device, socket or
    // directory stands there: joining never writes through or into one. Touches nothing.
    void CheckTargetIsPlainFile() const;
    // Raises EEngineError (NameLimits.h) when the target's name, or the name of a lock or
    // temporary file the run makes, is too long for the file system. Touches nothing.
    void CheckNamesFit() const;

    // True when SpliceFile will check the parts: verification is on and the loaded project's
    // checksum file was read whole.
    bool Verifies() const { return FVerify && FChecksums.State == TChecksumState::Present; }
    // The index of the part the last SpliceFile found damaged; none after loading a project
    // and at the start of every run.
    std::optional<std::size_t> DamagedPart() const { return FDamagedPart; }

    const std::string& ProjectFileName() const { return FProjectFileName; }
    const std::string& FileName() const { return FFileName; }
    const std::string& OutputDir() const { return FOutputDir; }
    const TFileNameList& PartNames() const { return FPartNames; }
    const TFilesFound& FilesFound() const { return FFilesFound; }
    std::int64_t FileSize() const { return FFileSize; }
    int Progress() const { return FProgress; }      // percentage of the recorded size written
    std::int64_t Copied() const { return FCopied; } // bytes of the joined file written so far
    // The file SpliceFile writes: OutputDir + FileName.
    std::string TargetFileName() const { return FOutputDir + FFileName; }

    void SetOnProgress(TProgressEvent Handler) { FOnProgress = std::move(Handler); }

private:
    void CopyParts(TBlockFile& Joined, const std::string& Target, TBackgroundSync& Background);
    void CopyPartsInLanes(TBlockFile& Joined, const std::string& Target);
    // Copies part Part through Copies into Joined at Offset, Length bytes, and hashes them as
    // Joined holds them; false when the part's digest differs from the checksum file's.
    bool CopyPartAt(std::size_t Part, std::int64_t Offset, std::int64_t Length, TBlockFile& Joined,
                    TCopyQueue& Copies, const std::string& Target, TLaneProgress& Progress) const;
    bool CopyPartInKernel(TBlockFile& Part, TBlockFile& Joined, std::int64_t& Total,
                          const std::string& Target);
    void CopyPartThroughBuffer(TBlockFile& Part, TBlockFile& Joined, char* Buffer,
                               std::int64_t& Total, const std::string& Target);
    void CheckCopied(std::int64_t Total, const std::string& Target) const;
    void ReportCopied(std::int64_t Total);
    unsigned TargetMode() const;
    bool Stopped() const { return FStop.stop_requested(); }
    EEngineError SizeMismatch(const std::string& Target) const;

    std::string FProjectFileName;
    std::string FFileName;
    std::string FOutputDir;
    TFileNameList FPartNames;
    TFilesFound FFilesFound;
    std::int64_t FFileSize = 0;
    TPartChecksums FChecksums;
    std::optional<std::size_t> FDamagedPart;
    int FProgress = 0;
    std::int64_t FCopied = 0;
    bool FVerify = true;
    std::stop_token FStop; // of the run in progress
    TProgressEvent FOnProgress;
};
