#pragma once
// The project file and the names of a project's files.
//
// A project file is text: line 1 the original file's name, line 2 its size in decimal,
// then one line per part file, in joining order; every line ends with CR LF. Part files lie
// in the project file's directory.

#include "EngineTypes.h"
#include "Paths.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// True when the extension is exactly ".spr" (case-sensitive).
bool IsProjectFileName(const std::string& Path);
// The default project name for a source: "/a/Documents.zip" gives "/a/DocumentsZip.spr"
// (first letter of the extension upper-cased by the user's locale).
std::string DefaultProjectName(const std::string& SourcePath);
// A project name as chosen by the user, with ".spr" appended unless the extension is
// exactly ".spr".
std::string NormalizeProjectName(const std::string& Name);
// The project file that the user's choice Chosen names for the source SourcePath, as cp
// names a copy: when Chosen names a directory (ends with "/", or is an existing directory,
// links followed), the default project name of the source inside it ("dir/" for
// "/a/Documents.zip" gives "dir/DocumentsZip.spr", "/" gives "/DocumentsZip.spr"); otherwise
// NormalizeProjectName(Chosen).
std::string ProjectNameFor(const std::string& Chosen, const std::string& SourcePath);
// Full paths of the parts of the project: "/a/P.spr" with 3 gives "/a/P(part 1 of 3 ).spt"...
TFileNameList MakePartNames(const std::string& ProjectFileName, int PartsCount);

struct TProject {
    TFileName FileName;      // line 1: the original file's name, no directory
    std::int64_t FileSize{}; // line 2
    TFileNameList PartNames; // project directory + each later line
};

// The program writes project files of a few KB; a larger one is refused without reading it.
constexpr std::int64_t MaxProjectFileSize = 1024 * 1024;
// The most part lines a project may list.
constexpr std::size_t MaxProjectParts = 10000;

// Why Name (a file name without directory) cannot stand on a line of a project file, as a
// phrase that names the offending byte escaped ("содержит управляющий символ \n"); "" when
// it can. Refused: control bytes (below 0x20: LF, CR, byte 26 ...), "/" and "\", "." and
// "..", and bytes that are not UTF-8 (such a file would be read back as Windows-1251).
std::string ProjectNameFault(const std::string& Name);

// Raises EEngineError, naming the name and what is wrong with it, when the name part of
// SourcePath, of ProjectFileName or of any of PartNames cannot stand in a project file.
// Creates nothing.
void CheckNamesFitProject(const std::string& SourcePath, const std::string& ProjectFileName,
                          const TFileNameList& PartNames);

// The project held by Bytes, the contents of the project file ProjectFileName (whose
// directory prefixes the part names). Lines end with LF or CR LF; byte 26 ends the text.
// Text that is not UTF-8 is read as Windows-1251 and its names converted to UTF-8. Raises
// EEngineError when the text is over MaxProjectFileSize, lists more than MaxProjectParts
// parts, a name line cannot stand in a project file (an empty part line is allowed: it names
// the directory, which is no part file), line 1 is empty or the size line is not a
// non-negative decimal integer.
TProject ParseProject(std::string_view Bytes, const std::string& ProjectFileName);

// Reads a project file as ParseProject does (ReadSmallFile): opens it without blocking and
// refuses anything but a regular file, and a file over MaxProjectFileSize, before reading it;
// reads no further than byte 26. Raises EInOutError when it cannot be read (naming it and the
// reason).
TProject ReadProject(const std::string& ProjectFileName);

// The lines of a project file: the name part of FileName, FileSize, and the name part of
// every part path.
std::vector<std::string> ProjectFileLines(const std::string& FileName, std::int64_t FileSize,
                                          const TFileNameList& PartNames);
