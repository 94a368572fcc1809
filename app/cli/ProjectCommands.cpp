#include "Commands.h"

#include "ConsoleIO.h"
#include "DeleteProject.h"
#include "FSUtils.h"
#include "FileService.h"
#include "ProjectFile.h"

#include <exception>

namespace {

// Refuses a name that is not a project's main file; true when it is one.
bool CheckProjectName(const std::string& Path) {
    if (IsProjectFileName(Path))
        return true;
    WriteErr("Файл " + Path + " не является главным файлом проекта");
    return false;
}

int DeleteChecked(const std::string& P) {
    switch (DeleteProject(P)) {
    case TDeleteResult::Deleted:
        WriteOut("Проект " + P + " успешно удалён");
        return ExitDone;
    case TDeleteResult::ReadOnly:
        WriteErr("Невозможно удалить проект " + P + " имеющий файлы с атрибутом Только чтение");
        return ExitNotDone;
    case TDeleteResult::Failed:
        WriteErr("Невозможно удалить проект " + P);
        return ExitNotDone;
    case TDeleteResult::NotFound:
        WriteErr("Файл проекта " + P + " не найден");
        return ExitNotDone;
    }
    return ExitNotDone;
}

} // namespace

int RunDelete(const TCliOptions& Options) {
    const std::string project = AbsolutePath(Options.Path);
    if (!CheckProjectName(project))
        return ExitNotDone;
    try {
        return DeleteChecked(project);
    } catch (const std::exception& error) {
        WriteErr("Невозможно удалить проект " + project);
        WriteErr(error.what());
        return ExitNotDone;
    }
}

int RunInfo(const TCliOptions& Options) {
    const std::string project = AbsolutePath(Options.Path);
    if (!CheckProjectName(project))
        return ExitNotDone;
    if (!FileExists(project)) {
        WriteErr("Файл проекта " + project + " не найден");
        return ExitNotDone;
    }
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
