#pragma once
// The project file and the names of a project's files.
//
// A project file is text: line 1 the original file's name, line 2 its size in decimal,
// then one line per part file, in joining order; every line ends with CR LF. Part files lie
// in the project file's directory.

#include "EngineTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// Path pieces, "/" being the directory separator.
// The extension: from the last "." after the last "/", dot included; "" when none.
std::string ExtractFileExt(const std::string& Path);
// Everything up to and including the last "/"; "" when none.
std::string ExtractFilePath(const std::string& Path);
// What follows the last "/".
std::string ExtractFileName(const std::string& Path);
// The directory part without its trailing "/", except for the root "/".
std::string ExtractFileDir(const std::string& Path);

// True when the extension is exactly ".spr" (case-sensitive).
bool IsProjectFileName(const std::string& Path);
// The default project name for a source: "/a/Documents.zip" gives "/a/DocumentsZip.spr"
// (first letter of the extension upper-cased by the user's locale).
std::string DefaultProjectName(const std::string& SourcePath);
// A project name as chosen by the user, with ".spr" appended unless the extension is
// exactly ".spr".
std::string NormalizeProjectName(const std::string& Name);
// Full paths of the parts of the project: "/a/P.spr" with 3 gives "/a/P(part 1 of 3 ).spt"...
TFileNameList MakePartNames(const std::string& ProjectFileName, int PartsCount);

struct TProject {
    TFileName FileName;      // line 1: the original file's name, no directory
    std::int64_t FileSize{}; // line 2
    TFileNameList PartNames; // project directory + each later line
};

// Reads a project file. Raises EInOutError when it cannot be read, and EEngineError when
// a name line names anything but a plain file name in the project's directory ("/", "\",
// a NUL byte, "." or "..") or the size line is not a non-negative decimal integer.
TProject ReadProject(const std::string& ProjectFileName);

// The lines of a project file: the name part of FileName, FileSize, and the name part of
// every part path.
std::vector<std::string> ProjectFileLines(const std::string& FileName, std::int64_t FileSize,
                                          const TFileNameList& PartNames);

// Creates or overwrites the project file: the name part of FileName, FileSize, and the name
// part of every part path. Raises EInOutError on failure; the file is closed on every path.
void WriteProjectFile(const std::string& ProjectFileName, const std::string& FileName,
                      std::int64_t FileSize, const TFileNameList& PartNames);
