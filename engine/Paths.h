#pragma once
// Paths as text, "/" being the directory separator: their pieces, and the one normal form of
// a path the programs work with. Nothing here looks at the disk.

#include <string>

// Path with the current directory in front when it is relative; "." pieces and repeated "/"
// are dropped ("/a/./b" and "/a//b" are "/a/b"), ".." is kept as the file system means it (a
// symbolic link may stand before it), a trailing "/" stays.
std::string AbsolutePath(const std::string& Path);

// The extension: from the last "." after the last "/", dot included; "" when none.
std::string ExtractFileExt(const std::string& Path);
// Everything up to and including the last "/"; "" when none.
std::string ExtractFilePath(const std::string& Path);
// What follows the last "/".
std::string ExtractFileName(const std::string& Path);
// The directory part without its trailing "/", except for the root "/".
std::string ExtractFileDir(const std::string& Path);
