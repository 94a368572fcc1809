#pragma once
// The lengths the file system allows a name and a path: checked for every name a run will
// create before the run reads or writes anything, so that a name too long is refused at once
// rather than after the copy.

#include "EngineTypes.h"

// Raises EEngineError for the first of Paths whose file name (after the last "/") is longer
// than its directory allows (pathconf NAME_MAX, 255 where the directory cannot say), or whose
// whole path is longer than PATH_MAX allows: "Имя файла слишком длинное: PATH (N байт,
// допустимо не более M)" or "Путь слишком длинный: …". Creates and changes nothing.
void CheckNamesFit(const TFileNameList& Paths);
