/*
 * Turns part names and SHA-256 digests into the text of a checksum file, and such text back into
 * digests. Parsing looks up the name on each line among the parts, then among the recovery names
 * derived from the checksum file's own path, and returns the digests in the order of the parts,
 * whatever the order of the lines. Bad arguments to the formatter raise, while what is wrong with
 * a file comes back as a state and a reason, which ChecksumFileProblem puts into words for the
 * user.
 */
#include "ChecksumFile.h"
#include "Errors.h"
#include "ProjectFile.h"
#include "RecoveryFile.h"
#include "Sha256.h"
#include "SmallFile.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <string_view>

namespace {

// A SHA-256 digest is 32 bytes, written as two hexadecimal digits each.
constexpr std::size_t DigestLength = 64;

bool HoldsUnwritableByte(const std::string& Name) {
    return std::any_of(Name.begin(), Name.end(), [](char c) {
        // Where char is signed, the UTF-8 bytes of a Cyrillic name are negative and would pass for
        // control bytes without this cast.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || c == '\\';
    });
}

std::string Lowercase(std::string_view Hex) {
    std::string text(Hex);
    for (char& c : text)
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

TPartChecksums Failed(TChecksumState State, const std::string& Path, const std::string& Reason) {
    return {State, {}, Path + ": " + Reason, {}};
}

TPartChecksums TooLarge(const std::string& Path) {
    return Failed(TChecksumState::Malformed, Path,
                  "больше " + std::to_string(MaxChecksumFileSize) + " байт");
}

// One line "<hex>  <name>" or "<hex> *<name>", without its line end; false when malformed.
bool SplitLine(std::string_view Line, std::string_view& Hex, std::string_view& Name) {
    // The shortest line accepted has 64 + 2 + 1 = 67 characters, so the name is not empty and the
    // cuts below stay inside the line.
    if (Line.size() <= DigestLength + 2)
        return false;
    Hex = Line.substr(0, DigestLength);
    const std::string_view separator = Line.substr(DigestLength, 2);
    Name = Line.substr(DigestLength + 2);
    // Hex and Name are views into the caller's text and last no longer than it does.
    return IsSha256Hex(Hex) && (separator == "  " || separator == " *");
}

// The recovery files the checksum file Path may list, by name, with their index - 1.
std::map<std::string, int, std::less<>> RecoveryNames(const std::string& Path) {
    std::map<std::string, int, std::less<>> names;
    constexpr std::string_view suffix = ".sha256";
    // Without the suffix there is no project name to derive, and a line naming a recovery file is
    // then refused as foreign.
    if (!Path.ends_with(suffix))
        return names;
    // "/d/a.spr.sha256" gives "a.spr".
    const std::string project = ExtractFileName(Path.substr(0, Path.size() - suffix.size()));
    for (int n = 1; n <= MaxRecoveryCount; ++n)
        names.emplace(RecoveryFileName(project, n), n - 1);
    return names;
}

} // namespace

std::string ChecksumFileName(const std::string& ProjectFileName) {
    return ProjectFileName + ".sha256";
}

std::string FormatChecksumFile(const TFileNameList& PartNames,
                               const std::vector<std::string>& Digests) {
    // The loop indexes both lists by one counter, so equal lengths must be settled first.
    if (PartNames.size() != Digests.size())
        throw EEngineError("Контрольных сумм " + std::to_string(Digests.size()) + ", а частей " +
                           std::to_string(PartNames.size()));
    std::string text;
    for (std::size_t i = 0; i < PartNames.size(); ++i) {
        const std::string name = ExtractFileName(PartNames[i]);
        if (!IsSha256Hex(Digests[i]))
            throw EEngineError("Недопустимая контрольная сумма части " + name);
        if (name.empty() || HoldsUnwritableByte(name))
            throw EEngineError("Недопустимое имя части для файла контрольных сумм: \"" + name +
                               "\"");
        text += Lowercase(Digests[i]);
        text += "  ";
        text += name;
        text += '\n';
    }
    return text;
}

TPartChecksums ParseChecksumFile(const std::string& Bytes, const TFileNameList& PartNames,
                                 const std::string& Path) {
    using enum TChecksumState;
    // Repeated here for callers that pass bytes they did not get from ReadChecksumFile.
    if (static_cast<std::int64_t>(Bytes.size()) > MaxChecksumFileSize)
        return TooLarge(Path);
    std::map<std::string, std::string, std::less<>> parts;
    // An empty digest marks a part whose line has not been seen; the duplicate and missing checks
    // below rest on it.
    for (const std::string& part : PartNames)
        parts.emplace(ExtractFileName(part), std::string());

    const auto recoveryNames = RecoveryNames(Path);
    std::vector<std::string> recovery(MaxRecoveryCount);
    std::string_view rest(Bytes);
    for (int lineNumber = 1; !rest.empty(); ++lineNumber) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // After a final LF the rest is empty and the loop ends, so it adds no blank last line. A
        // blank line in the middle is Malformed, and an empty file fails later, for its first
        // missing part.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        const std::string where = "строка " + std::to_string(lineNumber) + ": ";
        std::string_view hex, name;
        if (!SplitLine(line, hex, name))
            return Failed(Malformed, Path, where + "не строка контрольной суммы SHA-256");
        // Parts take precedence: a part that happens to be named like a recovery file is counted
        // as a part.
        const auto part = parts.find(name);
        if (const auto file = recoveryNames.find(name);
            part == parts.end() && file != recoveryNames.end()) {
            if (!recovery[file->second].empty())
                return Failed(Malformed, Path,
                              where + "файл «" + std::string(name) + "» назван второй раз");
            recovery[file->second] = Lowercase(hex);
            continue;
        }
        if (part == parts.end())
            return Failed(Malformed, Path,
                          where + "«" + std::string(name) + "» не часть этого проекта");
        if (!part->second.empty())
            return Failed(Malformed, Path,
                          where + "часть «" + std::string(name) + "» названа второй раз");
        part->second = Lowercase(hex);
    }

    TPartChecksums result{Present, {}, {}, std::move(recovery)};
    for (const std::string& partName : PartNames) {
        const std::string name = ExtractFileName(partName);
        // The lookup succeeds for every name, as the map was filled from the same list.
        const std::string& digest = parts.find(name)->second;
        if (digest.empty())
            return Failed(Malformed, Path, "нет контрольной суммы части «" + name + "»");
        result.Digests.push_back(digest);
    }
    return result;
}

TPartChecksums ReadChecksumFile(const std::string& ChecksumFileName,
                                const TFileNameList& PartNames) {
    using enum TChecksumState;
    std::optional<std::string> bytes;
    try {
        bytes = ReadSmallFile(ChecksumFileName, MaxChecksumFileSize);
    } catch (const EInOutError& error) {
        // Only a missing file counts as Absent; a refused permission, for one, is Unreadable.
        if (error.ErrorCode() == ENOENT)
            return {};
        return {Unreadable, {}, error.what(), {}};
    }
    // No bytes and no exception is taken to mean that the file exceeds the limit.
    if (!bytes)
        return TooLarge(ChecksumFileName);
    return ParseChecksumFile(*bytes, PartNames, ChecksumFileName);
}

std::string ChecksumFileProblem(const TPartChecksums& Checksums, const std::string& File) {
    using enum TChecksumState;
    if (Checksums.State != Unreadable && Checksums.State != Malformed)
        return {};
    std::string reason = Checksums.Reason;
    // The message names the file itself, so "path: " is cut from the front, the 2 being the colon
    // and the space. A reason that starts otherwise stays whole.
    if (reason.starts_with(File + ": "))
        reason.erase(0, File.size() + 2);
    return "файл контрольных сумм " + File +
           (Checksums.State == Unreadable ? " не читается: " : " испорчен: ") + reason;
}

std::string UncheckablePartsText(const std::string& Problem) {
    return "Проверить части нельзя: " + Problem;
}
