#include "ProjectFile.h"

#include "Errors.h"
#include "FileService.h"
#include "ProjectConstants.h"
#include "TextEncoding.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

constexpr char CtrlZ = 26;

// A project line quoted in a message: at most this many characters of it.
constexpr std::size_t QuotedLineLength = 80;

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
    std::int64_t size = -1;
    const char* end = Line.data() + Line.size();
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
    std::string_view FText;
};

// A descriptor closed on every path.
class TReadHandle {
public:
    explicit TReadHandle(const std::string& Path) {
        do
            FFd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        while (FFd < 0 && errno == EINTR);
        if (FFd < 0)
            throw EInOutError(Path, errno);
    }
    ~TReadHandle() { ::close(FFd); }
    TReadHandle(const TReadHandle&) = delete;
    TReadHandle& operator=(const TReadHandle&) = delete;

    int Fd() const { return FFd; }

private:
    int FFd = -1;
};

// The project file's bytes up to its first byte 26, refusing anything but a regular file and
// a file over the cap before reading it; at most MaxProjectFileSize + 1 bytes are read.
std::string ReadProjectBytes(const std::string& Path) {
    const TReadHandle file(Path);
    struct stat st {};
    if (::fstat(file.Fd(), &st) != 0)
        throw EInOutError(Path, errno);
    if (S_ISDIR(st.st_mode))
        throw EInOutError(Path, EISDIR);
    if (!S_ISREG(st.st_mode))
        throw EInOutError(Path, "не является обычным файлом");
    if (st.st_size > MaxProjectFileSize)
        throw TooLarge(Path);

    std::string bytes;
    char chunk[64 * 1024];
    while (bytes.size() <= static_cast<std::size_t>(MaxProjectFileSize)) {
        const ssize_t n = ::read(file.Fd(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EInOutError(Path, errno);
        if (n == 0)
            break;
        const auto* end = static_cast<const char*>(std::memchr(chunk, CtrlZ, n));
        bytes.append(chunk, end ? static_cast<std::size_t>(end - chunk) : n);
        if (end)
            break;
    }
    if (bytes.size() > static_cast<std::size_t>(MaxProjectFileSize))
        throw TooLarge(Path); // it grew after it was sized
    return bytes;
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
    return ExtractFileExt(Path) == ProjectFileExt;
}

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
    names.reserve(PartsCount > 0 ? static_cast<std::size_t>(PartsCount) : 0);
    for (int i = 1; i <= PartsCount; ++i)
        names.push_back(base + "(part " + std::to_string(i) + " of " + count + " )" + PartFileExt);
    return names;
}

std::string ProjectNameFault(const std::string& Name) {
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
    Bytes = Bytes.substr(0, Bytes.find(CtrlZ));
    if (Bytes.size() > static_cast<std::size_t>(MaxProjectFileSize))
        throw TooLarge(ProjectFileName);
    std::string converted;
    if (!IsValidUtf8(Bytes)) {
        converted = Windows1251ToUtf8(Bytes, ProjectFileName);
        Bytes = converted;
    }

    TLineReader lines(Bytes);
    TProject project;
    std::string line;
    lines.Next(project.FileName);
    if (project.FileName.empty())
        throw EEngineError("Недопустимое имя файла \"\" в файле проекта " +
                           EscapeControlBytes(ProjectFileName));
    CheckNameLine(ProjectFileName, project.FileName);
    lines.Next(line);
    project.FileSize = ParseSizeLine(ProjectFileName, line);
    const std::string dir = ExtractFilePath(ProjectFileName);
    while (lines.Next(line)) {
        if (project.PartNames.size() == MaxProjectParts)
            throw EEngineError("Слишком много частей в файле проекта " +
                               EscapeControlBytes(ProjectFileName) + ": больше " +
                               std::to_string(MaxProjectParts));
        CheckNameLine(ProjectFileName, line);
        project.PartNames.push_back(dir + line);
    }
    return project;
}

TProject ReadProject(const std::string& ProjectFileName) {
    return ParseProject(ReadProjectBytes(ProjectFileName), ProjectFileName);
}

std::vector<std::string> ProjectFileLines(const std::string& FileName, std::int64_t FileSize,
                                          const TFileNameList& PartNames) {
    std::vector<std::string> lines{ExtractFileName(FileName), std::to_string(FileSize)};
    for (const std::string& part : PartNames)
        lines.push_back(ExtractFileName(part));
    return lines;
}
