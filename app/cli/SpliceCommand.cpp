#include "Commands.h"

#include "ConsoleIO.h"
#include "FileService.h"
#include "FileSplicer.h"
#include "ProjectFile.h"

#include <algorithm>
#include <exception>
#include <sys/stat.h>

namespace {

const TRunTexts Texts{"Склеивание файла прервано", "Склеивание файла прервано пользователем",
                      "Склеивание файла успешно завершено"};

bool IsDirectory(const std::string& Path) {
    struct stat info {};
    return ::stat(Path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// From the overwrite question on: everything that may raise.
int SpliceChecked(TFileSplicer& Splicer, bool Force) {
    Splicer.CheckTargetIsNotInProject();
    const std::string target = Splicer.TargetFileName();
    if (FileExists(target)) {
        if (const auto refused =
                RefuseToReplace("Файл " + target + " уже существует. Заменить его?", Force, Texts))
            return *refused;
        if (FileIsReadOnly(target)) {
            WriteErr("Невозможно перезаписать Файл " + target + " имеющий атрибут Только чтение");
            return ExitNotDone;
        }
    }
    return RunMonitored(
        Splicer, [&Splicer] { return Splicer.SpliceFile(); }, Texts);
}

} // namespace

int RunSplice(const TCliOptions& Options) {
    const std::string project = AbsolutePath(Options.Path);
    if (!IsProjectFileName(project)) {
        WriteErr("Файл " + project + " не является главным файлом проекта");
        return ExitNotDone;
    }
    if (!FileExists(project)) {
        WriteErr("Файл проекта " + project + " не найден");
        return ExitNotDone;
    }
    TFileSplicer splicer;
    try {
        splicer.SetProjectFileName(project); // reports each missing part
    } catch (const std::exception& error) {
        WriteErr(error.what()); // after the engine's "Ошибка при чтении файла проекта"
        return ExitNotDone;
    }
    const TFilesFound& found = splicer.FilesFound();
    if (splicer.ProjectFileName().empty() ||
        std::find(found.begin(), found.end(), false) != found.end()) {
        WriteErr(Texts.Interrupted);
        return ExitNotDone;
    }
    if (Options.OutputDir) {
        const std::string dir = AbsolutePath(*Options.OutputDir);
        if (!IsDirectory(dir)) {
            WriteErr("Директория " + dir + " не найдена");
            return ExitNotDone;
        }
        splicer.SetOutputDir(dir);
    }

    try {
        return SpliceChecked(splicer, Options.Force);
    } catch (const std::exception& error) {
        WriteErr(Texts.Interrupted);
        WriteErr(error.what());
        return ExitNotDone;
    }
}
