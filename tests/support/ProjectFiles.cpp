/*
 * Joins the lines from ProjectFileLines into one text in memory, ending each with CR LF, and
 * writes it at once; the short DeleteProject discards the reason text.
 */
#include "ProjectFiles.h"

#include "ProjectFile.h"
#include "TestFiles.h"

TDeleteResult DeleteProject(const std::string& ProjectFileName) {
    std::string reason;
    return DeleteProject(ProjectFileName, reason);
}

void WriteProjectFile(const std::string& ProjectFileName, const std::string& FileName,
                      std::int64_t FileSize, const std::vector<std::string>& PartNames) {
    std::string text;
    for (const std::string& line : ProjectFileLines(FileName, FileSize, PartNames))
        text += line + "\r\n";
    WriteFile(ProjectFileName, text);
}
