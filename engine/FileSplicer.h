#pragma once

#include "EngineTypes.h"
#include "Errors.h"
#include "FileService.h"

#include <cstdint>
#include <functional>
#include <string>

// Rebuilds an original file from its project: concatenates the parts, in project order,
// into OutputDir + FileName. Runs on the caller's thread; after every 8192-byte block it
// reports progress through OnProgress and lets the application process pending messages.
class TFileSplicer {
public:
    using TProgressEvent = std::function<void(TFileSplicer& Sender)>;

    // Loads a project. A path that is not an existing file or whose extension is not
    // exactly ".spr" is ignored. Each missing part shows "Файл " + path + " не найден"; the
    // project is loaded all the same. When the project cannot be read or is malformed,
    // shows "Ошибка при чтении файла проекта: " + path and raises; the splicer then keeps
    // its previous project whole. Resets the output directory to the project's directory.
    void SetProjectFileName(const std::string& FileName);
    // Stores the output directory, ending it with "/".
    void SetOutputDir(const std::string& Dir);

    // NotDone: no project, or a part flagged missing; nothing touched. Cancelled or raised:
    // nothing of the run is left and an existing target is left as it was. Done: the target
    // holds the joined parts, which matched the recorded size. Writes to an unnamed file in
    // the target's directory that replaces the target in one step, only once complete and on
    // the disk. A replaced target keeps its permission bits (and, for root, its owner and
    // group); a new one takes the parts' permission bits masked by the umask. For the whole
    // run the target is locked and the project shares a lock with other joins: a second
    // join into the target, or a slice into the project, fails at once. Errors name the
    // target, never a temporary file. Raises EEngineError, touching nothing, when the target
    // is the project file or one of its parts, and as soon as the parts hold more than the
    // recorded size; EInOutError, touching nothing, when CheckTargetIsPlainFile fails.
    TRunResult SpliceFile();
    // Raises EEngineError when the target is the project file or one of its parts (by any
    // path), which joining would destroy. Creates and deletes nothing.
    void CheckTargetIsNotInProject() const;
    // Raises EInOutError naming the target when a symbolic link, FIFO, device, socket or
    // directory stands there: joining never writes through or into one. Touches nothing.
    void CheckTargetIsPlainFile() const;

    // Asks a running SpliceFile to stop after the current block.
    void Cancel() { FCancel = true; }

    const std::string& ProjectFileName() const { return FProjectFileName; }
    const std::string& FileName() const { return FFileName; }
    const std::string& OutputDir() const { return FOutputDir; }
    const TFileNameList& PartNames() const { return FPartNames; }
    const TFilesFound& FilesFound() const { return FFilesFound; }
    std::int64_t FileSize() const { return FFileSize; }
    int Progress() const { return FProgress; } // percentage of the recorded size written
    // The file SpliceFile writes: OutputDir + FileName.
    std::string TargetFileName() const { return FOutputDir + FFileName; }

    void SetOnProgress(TProgressEvent Handler) { FOnProgress = std::move(Handler); }

private:
    void CopyParts(TBlockFile& Joined, const std::string& Target);
    unsigned NewTargetMode() const;
    EEngineError SizeMismatch(const std::string& Target) const;

    std::string FProjectFileName;
    std::string FFileName;
    std::string FOutputDir;
    TFileNameList FPartNames;
    TFilesFound FFilesFound;
    std::int64_t FFileSize = 0;
    int FProgress = 0;
    bool FCancel = false;
    TProgressEvent FOnProgress;
};
