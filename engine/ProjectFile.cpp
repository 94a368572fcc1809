#include "ProjectFile.h"

#include "Errors.h"
#include "FileService.h"

#include <charconv>
#include <climits>
#include <cstring>
#include <cwchar>
#include <cwctype>

namespace {

const std::string ProjectExt = ".spr";
const std::string PartExt = ".spt";

std::size_t NameStart(const std::string& Path) {
    const std::size_t slash = Path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// Text upper-cased in its first character, by the user's locale (multibyte aware).
std::string UpperFirst(const std::string& Text) {
    if (Text.empty())
        return Text;
    std::mbstate_t state{};
    wchar_t wide = 0;
    const std::size_t length = std::mbrtowc(&wide, Text.data(), Text.size(), &state);
    if (length == 0 || length > Text.size())
        return Text; // not a valid character in this locale: left as it is
    char upper[MB_LEN_MAX];
    std::mbstate_t outState{};
    const std::size_t upperLength = std::wcrtomb(
        upper, static_cast<wchar_t>(std::towupper(static_cast<wint_t>(wide))), &outState);
    if (upperLength == static_cast<std::size_t>(-1))
        return Text;
    return std::string(upper, upperLength) + Text.substr(length);
}

// An empty part line is allowed: it names the directory itself, which is no part file.
void CheckNameLine(const std::string& ProjectFileName, const std::string& Line) {
    const bool plain = Line.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
                       Line != "." && Line != "..";
    if (!plain)
        throw EEngineError("Недопустимое имя файла в файле проекта " + ProjectFileName + ": \"" +
                           Line + "\"");
}

std::int64_t ParseSizeLine(const std::string& ProjectFileName, const std::string& Line) {
    std::int64_t size = -1;
    const char* end = Line.data() + Line.size();
    const bool digitsOnly =
        !Line.empty() && Line.find_first_not_of("0123456789") == std::string::npos;
    if (!digitsOnly || std::from_chars(Line.data(), end, size).ptr != end || size < 0)
        throw EEngineError("Недопустимый размер файла в файле проекта " + ProjectFileName + ": \"" +
                           Line + "\"");
    return size;
}

} // namespace

std::string ExtractFileExt(const std::string& Path) {
    const std::size_t dot = Path.rfind('.');
    if (dot == std::string::npos || dot < NameStart(Path))
        return {};
    return Path.substr(dot);
}

std::string ExtractFilePath(const std::string& Path) {
    return Path.substr(0, NameStart(Path));
}

std::string ExtractFileName(const std::string& Path) {
    return Path.substr(NameStart(Path));
}

std::string ExtractFileDir(const std::string& Path) {
    std::string dir = ExtractFilePath(Path);
    if (dir.size() > 1)
        dir.pop_back();
    return dir;
}

bool IsProjectFileName(const std::string& Path) {
    return ExtractFileExt(Path) == ProjectExt;
}

std::string DefaultProjectName(const std::string& SourcePath) {
    const std::string ext = ExtractFileExt(SourcePath);
    const std::string base = SourcePath.substr(0, SourcePath.size() - ext.size());
    const std::string suffix = ext.empty() ? std::string() : UpperFirst(ext.substr(1));
    return base + suffix + ProjectExt;
}

std::string NormalizeProjectName(const std::string& Name) {
    return IsProjectFileName(Name) ? Name : Name + ProjectExt;
}

TFileNameList MakePartNames(const std::string& ProjectFileName, int PartsCount) {
    const std::string ext = ExtractFileExt(ProjectFileName);
    const std::string base = ProjectFileName.substr(0, ProjectFileName.size() - ext.size());
    const std::string count = std::to_string(PartsCount);
    TFileNameList names;
    names.reserve(PartsCount > 0 ? static_cast<std::size_t>(PartsCount) : 0);
    for (int i = 1; i <= PartsCount; ++i)
        names.push_back(base + "(part " + std::to_string(i) + " of " + count + " )" + PartExt);
    return names;
}

TProject ReadProject(const std::string& ProjectFileName) {
    const std::vector<std::string> lines = ReadTextLines(ProjectFileName);
    const std::string dir = ExtractFilePath(ProjectFileName);
    TProject project;
    project.FileName = lines.empty() ? std::string() : lines[0];
    CheckNameLine(ProjectFileName, project.FileName);
    if (project.FileName.empty())
        throw EEngineError("Недопустимое имя файла в файле проекта " + ProjectFileName + ": \"\"");
    project.FileSize = ParseSizeLine(ProjectFileName, lines.size() > 1 ? lines[1] : std::string());
    for (std::size_t i = 2; i < lines.size(); ++i) {
        CheckNameLine(ProjectFileName, lines[i]);
        project.PartNames.push_back(dir + lines[i]);
    }
    return project;
}

std::vector<std::string> ProjectFileLines(const std::string& FileName, std::int64_t FileSize,
                                          const TFileNameList& PartNames) {
    std::vector<std::string> lines{ExtractFileName(FileName), std::to_string(FileSize)};
    for (const std::string& part : PartNames)
        lines.push_back(ExtractFileName(part));
    return lines;
}

void WriteProjectFile(const std::string& ProjectFileName, const std::string& FileName,
                      std::int64_t FileSize, const TFileNameList& PartNames) {
    WriteTextLines(ProjectFileName, ProjectFileLines(FileName, FileSize, PartNames));
}
