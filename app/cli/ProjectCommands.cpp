/*
 * Carries out the delete and info commands and loads a project named on the command line. Both
 * commands make the path absolute first and use that form in their messages. Refusals and failures
 * are reported where they are found, so callers only pass on ExitNotDone.
 */
#include "Commands.h"

#include "ChecksumFile.h"
#include "ConsoleIO.h"
#include "FSUtils.h"
#include "FileChecks.h"
#include "Paths.h"
#include "ProjectDeletion.h"
#include "ProjectFile.h"
#include "RunMessages.h"

#include <exception>

namespace {

void SayProjectFileMissing(const std::string& Project) {
    WriteErr("Файл проекта " + Project + " не найден");
}

} // namespace

bool ProjectFileFound(const std::string& Project) {
    if (FileExists(Project))
        return true;
    SayProjectFileMissing(Project);
    return false;
}

int RunDelete(const TCliOptions& Options) {
    const std::string project = AbsolutePath(Options.Path);
    if (!CheckProjectFileName(project))
        return ExitNotDone;
    // The mode is set apart from the DeleteProject call, so it has to be in place before it.
    // Without --trash the current mode is left as it is.
    if (Options.Trash)
        SetProjectDeletionMode(TDeleteMode::Trash);
    // Capturing project by reference works because ReportingErrors calls this handler before it
    // returns, while project is still alive.
    const auto failure = [&project](const std::exception& Error) {
        return DeletionErrorMessage(project, Error);
    };
    return ReportingErrors(failure, [&project] {
        std::string reason;
        const TDeleteResult result = DeleteProject(project, reason);
        ShowDeletionOutcome(result, project, reason);
        // NotFound gets this line in addition to whatever ShowDeletionOutcome does with the
        // result.
        if (result == TDeleteResult::NotFound)
            SayProjectFileMissing(project);
        return result == TDeleteResult::Deleted ? ExitDone : ExitNotDone;
    });
}

std::optional<TProject> ReadNamedProject(const std::string& Project) {
    // The name is checked first, and a refused name ends the test there, so no second message
    // about a missing file follows.
    if (!CheckProjectFileName(Project) || !ProjectFileFound(Project))
        return std::nullopt;
    try {
        return ReadProject(Project);
    } catch (const std::exception& error) {
        // The general message comes first, then the error's own text on a separate line. The
        // exception stops here, and the caller sees only an empty result.
        ShowUserMessage(ProjectReadErrorMessage(Project));
        WriteErr(error.what());
        return std::nullopt;
    }
}

namespace {

// Whether the project has checksums, as one line of info.
std::string ChecksumsLine(const std::string& Project, const TFileNameList& PartNames) {
    const std::string file = ChecksumFileName(Project);
    const TPartChecksums checksums = ReadChecksumFile(file, PartNames);
    // An absent checksum file leaves the switch for the plain "нет" line at the end. An unreadable
    // or malformed one is described with its reason and does not stop info.
    switch (checksums.State) {
    case TChecksumState::Absent:
        break;
    case TChecksumState::Present:
        return "Контрольные суммы: есть (" + ExtractFileName(file) + ")";
    case TChecksumState::Unreadable:
        return "Контрольные суммы: файл не читается (" + checksums.Reason + ")";
    case TChecksumState::Malformed:
        return "Контрольные суммы: файл испорчен (" + checksums.Reason + ")";
    }
    return "Контрольные суммы: нет";
}

} // namespace

int RunInfo(const TCliOptions& Options) {
    const std::string project = AbsolutePath(Options.Path);
    const std::optional<TProject> contents = ReadNamedProject(project);
    if (!contents)
        return ExitNotDone;
    WriteOut("Файл проекта: " + project);
    WriteOut("Имя файла: " + contents->FileName);
    WriteOut("Размер файла: " + FileSizeToStr(contents->FileSize));
    WriteOut("Директория: " + ExtractFilePath(project));
    WriteOut(ChecksumsLine(project, contents->PartNames));
    // Only the parts decide the exit status; the state of the checksums is shown but does not
    // count.
    bool allFound = true;
    for (const std::string& part : contents->PartNames) {
        const bool found = FileExists(part);
        // The loop goes on after a missing part so that the listing is complete. Part contents are
        // not compared with the checksums here, so "[x]" means found, not intact.
        allFound = allFound && found;
        WriteOut((found ? "[x] " : "[ ] ") + ExtractFileName(part));
    }
    return allFound ? ExitDone : ExitNotDone;
}
