#include "Commands.h"

#include "ConsoleIO.h"
#include "DeleteProject.h"
#include "FileService.h"
#include "FileSlicer.h"

#include <exception>

namespace {

const TRunTexts Texts{"Разделение файла прервано", "Разделение файла прервано пользователем",
                      "Разделение файла успешно завершено"};

// Clears an existing project P before it is written again; false when it must not be.
bool RemoveOldProject(const std::string& P) {
    switch (DeleteProject(P)) {
    case TDeleteResult::Failed:
        WriteErr("Невозможно перезаписать проект " + P);
        return false;
    case TDeleteResult::ReadOnly:
        WriteErr("Невозможно перезаписать проект " + P +
                 " имеющий файлы с атрибутом Только чтение");
        return false;
    case TDeleteResult::NotFound:
    case TDeleteResult::Deleted:
        break;
    }
    return true;
}

// From the replace question on: everything that may raise.
int SliceChecked(TFileSlicer& Slicer, bool Force) {
    Slicer.CheckOutputIsNotSource();
    const std::string project = Slicer.ProjectFileName();
    if (FileExists(project)) {
        if (const auto refused = RefuseToReplace(
                "Проект " + project + " уже существует. Заменить его?", Force, Texts))
            return *refused;
        if (!RemoveOldProject(project))
            return ExitNotDone;
    }
    return RunMonitored(
        Slicer, [&Slicer] { return Slicer.SliceFile(); }, Texts);
}

} // namespace

int RunSlice(const TCliOptions& Options) {
    const std::string source = AbsolutePath(Options.Path);
    // The engine passes over a missing source in silence; a command line must say why.
    if (!FileExists(source)) {
        WriteErr("Невозможно открыть файл " + source);
        return ExitNotDone;
    }
    TFileSlicer slicer;
    slicer.SetFileName(source);
    if (slicer.FileName().empty())
        return ExitNotDone; // the engine has said why
    if (Options.ProjectFileName)
        slicer.SetProjectFileName(AbsolutePath(*Options.ProjectFileName));
    slicer.SetPartsCount(Options.PartsCount);

    try {
        return SliceChecked(slicer, Options.Force);
    } catch (const std::exception& error) {
        WriteErr(Texts.Interrupted);
        WriteErr(error.what());
        return ExitNotDone;
    }
}
