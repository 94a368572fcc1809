#include "Commands.h"

#include "ConsoleIO.h"
#include "FileChecks.h"
#include "FileSplicer.h"
#include "Paths.h"
#include "ProjectDeletion.h"
#include "RepairSplice.h"
#include "SpliceRun.h"

#include <algorithm>
#include <exception>

namespace {

// Loads the project into Splicer; false (after saying why) when it cannot be joined as it is.
bool LoadProject(TFileSplicer& Splicer, const std::string& Project) {
    if (!CheckProjectFileName(Project) || !ProjectFileFound(Project))
        return false;
    bool loaded = false;
    try {
        loaded = LoadSpliceProject(Splicer, Project);
    } catch (const std::exception& error) {
        WriteErr(error.what()); // after the reading error the rule has shown
        return false;
    }
    const TFilesFound& found = Splicer.FilesFound();
    if (!loaded || std::find(found.begin(), found.end(), false) != found.end()) {
        ShowUserMessage(RunResultMessage(TRunKind::Splice, TRunResult::NotDone));
        return false;
    }
    return true;
}

} // namespace

int RunSplice(const TCliOptions& Options) {
    if (NeedsRepairingJoin(Options))
        return RunRepairingSplice(Options);
    TFileSplicer splicer;
    splicer.SetVerify(Options.Verify); // before loading: no warning about unused checksums
    if (!LoadProject(splicer, AbsolutePath(Options.Path)))
        return ExitNotDone;
    if (Options.OutputDir) {
        const std::string dir = AbsolutePath(*Options.OutputDir);
        if (!DirectoryExists(dir)) {
            WriteErr("Директория " + dir + " не найдена");
            return ExitNotDone;
        }
        splicer.SetOutputDir(dir);
    }
    const int status =
        RunPrepared(TRunKind::Splice, splicer, PrepareSpliceRun, &TFileSplicer::SpliceFile);
    // A damaged part stopped the join and left nothing: the recovery data may rebuild it.
    if (status == ExitNotDone && splicer.DamagedPart() && HasRecoveryData(Options))
        return RunRepairingSplice(Options);
    return status;
}
