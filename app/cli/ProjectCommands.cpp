#include "Commands.h"

#include "ConsoleIO.h"
#include "FSUtils.h"
#include "FileService.h"
#include "ProjectDeletion.h"
#include "ProjectFile.h"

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
    return ReportingErrors(DeletionFailedMessage(project), [&project] {
        const TDeleteResult result = DeleteProject(project);
        if (const auto message = DeletionMessage(result, project))
            ShowUserMessage(*message);
        if (result == TDeleteResult::NotFound)
            SayProjectFileMissing(project);
        return result == TDeleteResult::Deleted ? ExitDone : ExitNotDone;
    });
}

int RunInfo(const TCliOptions& Options) {
    const std::string project = AbsolutePath(Options.Path);
    if (!CheckProjectFileName(project) || !ProjectFileFound(project))
        return ExitNotDone;
    TProject contents;
    try {
        contents = ReadProject(project);
    } catch (const std::exception& error) {
        WriteErr("Ошибка при чтении файла проекта: " + project);
        WriteErr(error.what());
        return ExitNotDone;
    }
    WriteOut("Файл проекта: " + project);
    WriteOut("Имя файла: " + contents.FileName);
    WriteOut("Размер файла: " + FileSizeToStr(contents.FileSize));
    WriteOut("Директория: " + ExtractFilePath(project));
    bool allFound = true;
    for (const std::string& part : contents.PartNames) {
        const bool found = FileExists(part);
        allFound = allFound && found;
        WriteOut((found ? "[x] " : "[ ] ") + ExtractFileName(part));
    }
    return allFound ? ExitDone : ExitNotDone;
}
