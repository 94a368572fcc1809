/*
 * Makes the names of a project's files and converts between a project and the lines of its file.
 * Reading goes from ReadProject, which fetches a bounded number of bytes, to ParseProject, which
 * ends the text at byte 26, settles the encoding and takes the lines in their fixed order.
 * ProjectFileLines does the reverse but checks nothing, so CheckNamesFitProject has to pass the
 * names first. Both directions judge names by ProjectNameFault.
 */
#include "ProjectFile.h"

#include "Errors.h"
#include "FileChecks.h"
#include "ProjectConstants.h"
#include "SmallFile.h"
#include "TextEncoding.h"

#include <charconv>
#include <climits>
#include <cwchar>
#include <cwctype>

namespace {

// Text upper-cased in its first character, by the user's locale (multibyte aware).
std::string UpperFirst(const std::string& Text) {
    if (Text.empty())
        return Text;
    std::mbstate_t state{};
    wchar_t wide = 0;
    const std::size_t length = std::mbrtowc(&wide, Text.data(), Text.size(), &state);
    // mbrtowc reports invalid and incomplete characters as the two largest size_t values, so one
    // comparison with the text's size catches both.
    if (length == 0 || length > Text.size())
        return Text; // not a valid character in this locale: left as it is
    char upper[MB_LEN_MAX];
    std::mbstate_t outState{};
    const std::size_t upperLength = std::wcrtomb(
        upper, static_cast<wchar_t>(std::towupper(static_cast<wint_t>(wide))), &outState);
    if (upperLength == static_cast<std::size_t>(-1))
        return Text;
    // The capital may take a different number of bytes than the original, so the text is put
    // together anew and not changed in place.
    return std::string(upper, upperLength) + Text.substr(length);
}

constexpr char CtrlZ = 26;

// A project line quoted in a message: at most this many characters of it.
constexpr std::size_t QuotedLineLength = 80;

// Shortens first and escapes afterwards, so that no escape is cut in two; the quote may then be
// longer than QuotedLineLength.
std::string Quoted(const std::string& Name) {
    return "\"" + EscapeControlBytes(ShortenedText(Name, QuotedLineLength)) + "\"";
}

// An empty part line is allowed: it names the directory itself, which is no part file.
void CheckNameLine(const std::string& ProjectFileName, const std::string& Line) {
    const std::string fault = Line.empty() ? std::string() : ProjectNameFault(Line);
    if (!fault.empty())
        throw EEngineError("Недопустимое имя файла " + Quoted(Line) + " в файле проекта " +
                           EscapeControlBytes(ProjectFileName) + ": " + fault);
}

std::int64_t ParseSizeLine(const std::string& ProjectFileName, const std::string& Line) {
    // Stays -1 when the number does not fit: for 9223372036854775808 from_chars still moves to the
    // end of the digits but leaves size alone, and only the test for a negative size refuses it.
    std::int64_t size = -1;
    const char* end = Line.data() + Line.size();
    // from_chars by itself would accept a minus sign, and so read "-0" as 0.
    const bool digitsOnly =
        !Line.empty() && Line.find_first_not_of("0123456789") == std::string::npos;
    if (!digitsOnly || std::from_chars(Line.data(), end, size).ptr != end || size < 0)
        throw EEngineError("Недопустимый размер файла в файле проекта " +
                           EscapeControlBytes(ProjectFileName) + ": " + Quoted(Line));
    return size;
}

EEngineError TooLarge(const std::string& ProjectFileName) {
    return EEngineError("Слишком большой файл проекта " + EscapeControlBytes(ProjectFileName) +
                        ": больше " + std::to_string(MaxProjectFileSize) + " байт");
}

// The lines of a project's text, one at a time: each ends at LF or CR LF, the last one also
// at the end of the text.
class TLineReader {
public:
    explicit TLineReader(std::string_view Text)
        : FText(Text) {}

    // A line end at the very end of the text adds no empty line: "a\r\n" gives just "a", while
    // "a\r\n\r\n" gives "a" and an empty line. At the end of the text Line keeps its old value.
    bool Next(std::string& Line) {
        if (FText.empty())
            return false;
        const std::size_t stop = FText.find('\n');
        std::string_view line = FText.substr(0, stop);
        FText.remove_prefix(stop == std::string_view::npos ? FText.size() : stop + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        Line.assign(line);
        return true;
    }

private:
    // The text not yet handed out. It is only a view, so the text must outlive the reader.
    std::string_view FText;
};

} // namespace

bool IsProjectFileName(const std::string& Path) {
    return ExtractFileExt(Path) == ProjectFileExt;
}

// Works the extension into the name, so that "a.txt" and "a.zip" get "aTxt.spr" and "aZip.spr" and
// do not share a project. Only the last extension counts: "x.tar.gz" gives "x.tarGz.spr".
std::string DefaultProjectName(const std::string& SourcePath) {
    const std::string ext = ExtractFileExt(SourcePath);
    const std::string base = SourcePath.substr(0, SourcePath.size() - ext.size());
    const std::string suffix = ext.empty() ? std::string() : UpperFirst(ext.substr(1));
    return base + suffix + ProjectFileExt;
}

std::string NormalizeProjectName(const std::string& Name) {
    return IsProjectFileName(Name) ? Name : Name + ProjectFileExt;
}

std::string ProjectNameFor(const std::string& Chosen, const std::string& SourcePath) {
    // A trailing slash is enough to mean a directory, even when none exists there yet.
    if (!Chosen.ends_with('/') && !DirectoryExists(Chosen))
        return NormalizeProjectName(Chosen);
    const std::string dir = Chosen.ends_with('/') ? Chosen : Chosen + "/";
    return dir + ExtractFileName(DefaultProjectName(SourcePath));
}

TFileNameList MakePartNames(const std::string& ProjectFileName, int PartsCount) {
    const std::string ext = ExtractFileExt(ProjectFileName);
    const std::string base = ProjectFileName.substr(0, ProjectFileName.size() - ext.size());
    const std::string count = std::to_string(PartsCount);
    TFileNameList names;
    // A negative count would turn into a huge size; it gives an empty list instead.
    names.reserve(PartsCount > 0 ? static_cast<std::size_t>(PartsCount) : 0);
    for (int i = 1; i <= PartsCount; ++i)
        names.push_back(base + "(part " + std::to_string(i) + " of " + count + " )" + PartFileExt);
    return names;
}

std::string ProjectNameFault(const std::string& Name) {
    // The unsigned comparison matters: where char is signed, the bytes of non-ASCII letters are
    // negative and would pass for control characters.
    for (const char c : Name)
        if (static_cast<unsigned char>(c) < 0x20)
            return "содержит управляющий символ " + EscapeControlBytes(std::string(1, c));
    if (Name.find('/') != std::string::npos)
        return "содержит символ /";
    if (Name.find('\\') != std::string::npos)
        return "содержит символ \\";
    if (Name == "." || Name == "..")
        return "не является именем файла";
    if (!IsValidUtf8(Name))
        return "не является текстом в кодировке UTF-8";
    return {};
}

void CheckNamesFitProject(const std::string& SourcePath, const std::string& ProjectFileName,
                          const TFileNameList& PartNames) {
    TFileNameList paths{SourcePath, ProjectFileName};
    paths.insert(paths.end(), PartNames.begin(), PartNames.end());
    for (const TFileName& path : paths) {
        const std::string name = ExtractFileName(path);
        const std::string fault = ProjectNameFault(name);
        if (!fault.empty())
            throw EEngineError("Невозможно разделить файл " + EscapeControlBytes(SourcePath) +
                               ": имя " + Quoted(name) + " " + fault +
                               " и не может быть записано в файл проекта");
    }
}

TProject ParseProject(std::string_view Bytes, const std::string& ProjectFileName) {
    // Cut before the size and encoding checks, so whatever follows byte 26 influences neither.
    // Without that byte find gives npos and the whole text stays.
    Bytes = Bytes.substr(0, Bytes.find(CtrlZ));
    if (Bytes.size() > static_cast<std::size_t>(MaxProjectFileSize))
        throw TooLarge(ProjectFileName);
    // Holds the converted text that Bytes views from then on, so it must live until the last line
    // is read.
    std::string converted;
    if (!IsValidUtf8(Bytes)) {
        converted = Windows1251ToUtf8(Bytes, ProjectFileName);
        Bytes = converted;
    }

    TLineReader lines(Bytes);
    TProject project;
    std::string line;
    // The result can be ignored: an empty text leaves FileName empty, which is refused next.
    lines.Next(project.FileName);
    if (project.FileName.empty())
        throw EEngineError("Недопустимое имя файла \"\" в файле проекта " +
                           EscapeControlBytes(ProjectFileName));
    CheckNameLine(ProjectFileName, project.FileName);
    // When there is no second line, line stays empty and ParseSizeLine refuses it.
    lines.Next(line);
    project.FileSize = ParseSizeLine(ProjectFileName, line);
    const std::string dir = ExtractFilePath(ProjectFileName);
    while (lines.Next(line)) {
        // Tested before adding, so exactly MaxProjectParts parts pass and one more line raises.
        if (project.PartNames.size() == MaxProjectParts)
            throw EEngineError("Слишком много частей в файле проекта " +
                               EscapeControlBytes(ProjectFileName) + ": больше " +
                               std::to_string(MaxProjectParts));
        // Must come before dir is put in front: a name without slashes that is not ".." cannot
        // lead out of the project's directory.
        CheckNameLine(ProjectFileName, line);
        project.PartNames.push_back(dir + line);
    }
    return project;
}

TProject ReadProject(const std::string& ProjectFileName) {
    const std::optional<std::string> bytes =
        ReadSmallFile(ProjectFileName, MaxProjectFileSize, CtrlZ);
    if (!bytes)
        throw TooLarge(ProjectFileName);
    return ParseProject(*bytes, ProjectFileName);
}

// The lines carry no line ends; whoever writes them has to add CR LF.
std::vector<std::string> ProjectFileLines(const std::string& FileName, std::int64_t FileSize,
                                          const TFileNameList& PartNames) {
    std::vector<std::string> lines{ExtractFileName(FileName), std::to_string(FileSize)};
    for (const std::string& part : PartNames)
        lines.push_back(ExtractFileName(part));
    return lines;
}
