#pragma once
// Projects made and removed by tests without going through a run.

#include "DeleteProject.h"

#include <cstdint>
#include <string>
#include <vector>

// Replaces the whole content of ProjectFileName with a project file, in CR LF lines: the name
// part of FileName, FileSize, and the name part of every part path.
void WriteProjectFile(const std::string& ProjectFileName, const std::string& FileName,
                      std::int64_t FileSize, const std::vector<std::string>& PartNames);
// DeleteProject for a test that does not look at why a deletion failed.
TDeleteResult DeleteProject(const std::string& ProjectFileName);
