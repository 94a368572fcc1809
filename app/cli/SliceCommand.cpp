#include "Commands.h"

#include "ConsoleIO.h"
#include "DeleteProject.h"
#include "FileService.h"
#include "FileSlicer.h"
#include "RunMonitor.h"
#include "StopSignal.h"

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
        switch (ConfirmReplace("Проект " + project + " уже существует. Заменить его?", Force)) {
        case TReplaceAnswer::Refused:
            return ExitNotDone;
        case TReplaceAnswer::Stopped:
            return StoppedBeforeStart(Texts);
        case TReplaceAnswer::Replace:
            break;
        }
        if (!RemoveOldProject(project))
            return ExitNotDone;
    }
    if (StopRequested())
        return StoppedBeforeStart(Texts);

    TRunMonitor monitor(Slicer.FileSize());
    Slicer.SetOnProgress([&monitor](TFileSlicer& Sender) {
        if (monitor.Progress(Sender.Progress()))
            Sender.Cancel();
    });
    const TRunResult result = Slicer.SliceFile();
    monitor.Finish();
    return ReportRunResult(result, Texts);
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
