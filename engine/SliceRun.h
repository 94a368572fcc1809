#pragma once
// The steps of a slicing run that come before the copy, taken the same way by both programs.

#include "EngineTypes.h"
#include "FileSlicer.h"
#include "RunMessages.h"

#include <optional>
#include <string>

// Takes the steps before Slicer.SliceFile(), in this order, deleting nothing: refuses a
// project file or part that would be the source, and a symbolic link, FIFO, device, socket
// or directory at an output path (an error with the reason; nothing asked); when anything
// stands at an output path, asks through the Confirmation hook whether to replace it (the
// project question when the project file is there, else one naming the files); after a Yes,
// refuses an old project with a read-only file, or a read-only file at an output path.
// Returns Go when the run may start (the old project is replaced by SliceFile, and its
// other files deleted only once the new project is complete), Declined after a No, Refused
// after the refusal has been shown. A project file that cannot be read is asked about and
// replaced alone: its parts are unknown.
TRunStart PrepareSliceRun(const TFileSlicer& Slicer);

// The question asked before an existing project P is replaced.
TUserMessage ReplaceProjectQuestion(const std::string& P);
// The question asked before files that are not a project are replaced: "Файл ... уже
// существует. Заменить его?" for one, "Файлы A, B уже существуют. Заменить их?" for more.
TUserMessage ReplaceFilesQuestion(const TFileNameList& Files);
// The refusal to replace an old project P that has a read-only file.
TUserMessage ReadOnlyProjectRefusal(const std::string& P);

// The error shown for a Source that cannot be sliced because it is no regular file to read:
// CannotOpenFileMessage naming Source and the reason (no such file, a directory, a FIFO, a
// device...); nothing for a regular file. Both programs show it before choosing a source.
std::optional<TUserMessage> SourceRefusal(const std::string& Source);
// Chooses Source in Slicer (TFileSlicer::SetFileName) and returns true; false, after
// showing SourceRefusal or CannotOpenFileMessage with the reason, when it cannot be sliced,
// Slicer unchanged.
bool ChooseSliceSource(TFileSlicer& Slicer, const std::string& Source);
