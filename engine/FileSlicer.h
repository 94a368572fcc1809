#pragma once

#include "EngineTypes.h"

#include <cstdint>
#include <functional>
#include <string>

// Cuts one source file into a project: the project file and PartsCount part files beside it.
// Runs on the caller's thread; after every 8192-byte block it reports progress through
// OnProgress and lets the application process pending messages, so a Cancel can arrive.
class TFileSlicer {
public:
    using TProgressEvent = std::function<void(TFileSlicer& Sender)>;

    // Chooses the source. A path that is not an existing file changes nothing silently; a
    // file that cannot be sized shows "Невозможно открыть файл " + path and changes nothing.
    // Otherwise stores the file and its size, sets the default project name and 2 parts.
    void SetFileName(const std::string& FileName);
    // Stores the project file name, with ".spr" appended unless its extension is ".spr".
    void SetProjectFileName(const std::string& Name);
    // Stores the count and sets the part size to the ceiling of FileSize / Count.
    void SetPartsCount(int Count);

    // Raises EEngineError when the project file or a part file of the current settings, or
    // a part listed by an existing project file of that name (which replacing it deletes),
    // is the source file itself (by any path), and when the source, project or a part name
    // cannot stand in a project file (a control byte, "\\", not UTF-8: the message names it).
    // Creates and deletes nothing.
    void CheckOutputIsNotSource() const;

    // Writes the project file, then copies the source into the parts.
    // NotDone: no source chosen, nothing touched. Cancelled: the project file and every
    // part file are deleted. Done: the project is complete. On an error (a source whose size
    // changed since it was chosen among them) the project file and every part file are
    // deleted and the error is raised again. Raises before touching anything when
    // CheckOutputIsNotSource fails.
    TRunResult SliceFile();
    // Asks a running SliceFile to stop after the current block.
    void Cancel() { FCancel = true; }

    const std::string& FileName() const { return FFileName; }
    const std::string& ProjectFileName() const { return FProjectFileName; }
    const TFileNameList& PartNames() const { return FPartNames; }
    int PartsCount() const { return FPartsCount; }
    std::int64_t FileSize() const { return FFileSize; }
    std::int64_t PartSize() const { return FPartSize; }
    int Progress() const { return FProgress; } // percentage of the source copied so far

    void SetOnProgress(TProgressEvent Handler) { FOnProgress = std::move(Handler); }

private:
    void MakePartNames();
    void WriteProjectFile();
    std::int64_t CopyParts(); // returns the bytes copied

    std::string FFileName;
    std::string FProjectFileName;
    TFileNameList FPartNames;
    int FPartsCount = 0;
    std::int64_t FFileSize = 0;
    std::int64_t FPartSize = 0;
    int FProgress = 0;
    bool FCancel = false;
    TProgressEvent FOnProgress;
};
