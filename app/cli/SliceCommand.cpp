/*
 * Sets up a slicer from the options and runs it. The source is chosen first, because turning a
 * part size into a parts count needs the file's size.
 */
#include "Commands.h"

#include "ConsoleIO.h"
#include "FileSlicer.h"
#include "PartSize.h"
#include "Paths.h"
#include "SliceRun.h"

int RunSlice(const TCliOptions& Options) {
    const std::string source = AbsolutePath(Options.Path);
    TFileSlicer slicer;
    if (!ChooseSliceSource(slicer, source))
        return ExitNotDone;
    if (Options.ProjectFileName)
        slicer.SetProjectFileName(AbsolutePath(*Options.ProjectFileName));
    int partsCount = Options.PartsCount;
    // A given part size replaces PartsCount; one that raises EUsageError ends the command with
    // ExitUsage before slicing starts.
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
