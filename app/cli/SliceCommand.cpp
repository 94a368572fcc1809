#include "Commands.h"

#include "ConsoleIO.h"
#include "FileService.h"
#include "FileSlicer.h"
#include "PartSize.h"
#include "SliceRun.h"

int RunSlice(const TCliOptions& Options) {
    const std::string source = AbsolutePath(Options.Path);
    // The engine passes over a missing source in silence; a command line must say why.
    if (const auto refusal = SourceRefusal(source)) {
        ShowUserMessage(*refusal);
        return ExitNotDone;
    }
    TFileSlicer slicer;
    slicer.SetFileName(source);
    if (slicer.FileName().empty())
        return ExitNotDone; // the engine has said why
    if (Options.ProjectFileName)
        slicer.SetProjectFileName(AbsolutePath(*Options.ProjectFileName));
    int partsCount = Options.PartsCount;
    if (Options.PartSize) {
        try {
            partsCount = PartsCountForSize(slicer.FileSize(), *Options.PartSize);
        } catch (const EUsageError& error) {
            WriteErr(std::string("fileslicer-cli: ") + error.what());
            return ExitUsage;
        }
    }
    slicer.SetPartsCount(partsCount);
    slicer.SetRecoveryCount(Options.RecoveryCount);
    return RunPrepared(TRunKind::Slice, slicer, PrepareSliceRun, &TFileSlicer::SliceFile);
}
