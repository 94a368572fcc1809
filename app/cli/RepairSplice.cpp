/*
 * Decides whether a join has to repair as it goes, and runs that join. The two questions,
 * NeedsRepairingJoin and HasRecoveryData, read the project quietly and answer false when it cannot
 * be read, which leaves the error message to the plain join. RunRepairingSplice surveys the
 * damage, uses a TFileSplicer to settle the target, and hands the writing to JoinRepairing.
 * SayRepairedParts then names the parts that were rebuilt or found elsewhere.
 */
#include "RepairSplice.h"

#include "ConsoleIO.h"
#include "FileChecks.h"
#include "FileSplicer.h"
#include "PartFinder.h"
#include "Paths.h"
#include "ProgressPercent.h"
#include "RecoverySet.h"
#include "RepairJoin.h"
#include "SpliceRun.h"

#include <algorithm>
#include <exception>
#include <sys/stat.h>

namespace {

bool IsPlainFile(const std::string& Path) {
    // lstat does not follow a symbolic link, so a link to a regular file gives false, as does a
    // missing file.
    struct stat st {};
    return ::lstat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<TProject> QuietlyReadProject(const std::string& Project) {
    try {
        return ReadProject(Project);
    } catch (const std::exception&) {
        return std::nullopt; // the plain join says why
    }
}

} // namespace

bool NeedsRepairingJoin(const TCliOptions& Options) {
    if (!Options.Verify)
        return false;
    const std::optional<TProject> project = QuietlyReadProject(AbsolutePath(Options.Path));
    if (!project)
        return false;
    // When every part is in its place, this ends the question before the checksum file is read. A
    // part that is present but damaged also gives false here; RunSplice returns to it after the
    // plain join has failed.
    if (std::all_of(project->PartNames.begin(), project->PartNames.end(), IsPlainFile))
        return false;
    const std::string path = AbsolutePath(Options.Path);
    const std::string checksumFile = ChecksumFileName(path);
    const TPartChecksums checksums = ReadChecksumFile(checksumFile, project->PartNames);
    // An unusable checksum file: the plain join refuses with its reason.
    if (!ChecksumFileProblem(checksums, checksumFile).empty())
        return false;
    if (HasRecoveryData(Options))
        return true;
    // Without recovery data only a part found under another name helps; else the plain join
    // names every missing part.
    TFileNameList dirs;
    for (const std::string& dir : Options.PartsDirs)
        dirs.push_back(AbsolutePath(dir));
    const std::vector<TPartLocation> parts = LocateParts(*project, checksums, dirs);
    // One renamed part is enough, even if another is missing altogether: true means that the
    // repairing join is worth trying, not that it will succeed.
    return std::any_of(parts.begin(), parts.end(),
                       [](const TPartLocation& Part) { return Part.Renamed; });
}

bool HasRecoveryData(const TCliOptions& Options) {
    const std::string path = AbsolutePath(Options.Path);
    const std::optional<TProject> project = QuietlyReadProject(path);
    // The test of project comes first because its part count and file size are needed to load the
    // recovery set.
    return project &&
           LoadRecoverySet(path, static_cast<int>(project->PartNames.size()), project->FileSize)
               .Found;
}

int RunRepairingSplice(const TCliOptions& Options) {
    const std::string project = AbsolutePath(Options.Path);
    TFileNameList dirs;
    for (const std::string& dir : Options.PartsDirs)
        dirs.push_back(AbsolutePath(dir));
    return ReportingErrors(RunFailure(TRunKind::Splice), [&] {
        TFileSplicer splicer; // for the target's checks and questions, shared with the join
        splicer.SetProjectFileName(project);
        if (Options.OutputDir) {
            const std::string dir = AbsolutePath(*Options.OutputDir);
            if (!DirectoryExists(dir)) {
                WriteErr("Директория " + dir + " не найдена");
                // The lambda's return type is deduced, so all its returns must agree on int; hence
                // the cast.
                return static_cast<int>(ExitNotDone);
            }
            splicer.SetOutputDir(dir);
        }
        // The join itself reads the parts, checking each block as it passes.
        const std::optional<TProjectDamage> damage = SurveyProject(project, dirs);
        // The target's name is taken from the splicer only after this step has answered Go, so the
        // join uses whatever name the splicer holds by then.
        const TRunStart start = PrepareSpliceRun(splicer);
        if (start != TRunStart::Go)
            return NotStartedStatus(TRunKind::Splice, start);
        // Created after the survey and the preparation, so the time they take does not lower the
        // average speed shown.
        TRunMonitor monitor(damage->Project.FileSize);
        std::vector<int> rebuilt;
        const TRunResult result =
            JoinRepairing(*damage, splicer.TargetFileName(), rebuilt,
                          [&monitor](std::int64_t Done, std::int64_t Total) {
                              return !monitor.Progress(ProgressPercent(Done, Total));
                          });
        monitor.Finish();
        // Only a completed join names its parts; after any other result the list of rebuilt ones
        // is not used.
        if (result == TRunResult::Done)
            SayRepairedParts(*damage, rebuilt);
        return ReportRunResult(TRunKind::Splice, result);
    });
}

void SayRepairedParts(const TProjectDamage& Damage, const std::vector<int>& Rebuilt) {
    std::vector<std::pair<std::string, std::string>> found;
    // Parts and PartNames run in parallel: index j is the same part in both. Each pair holds the
    // listed name first, then the path where the part was found.
    for (std::size_t j = 0; j < Damage.Parts.size(); ++j)
        if (Damage.Parts[j].Renamed)
            found.emplace_back(Damage.Project.PartNames[j], Damage.Parts[j].Path);
    TFileNameList rebuilt;
    for (const int part : Rebuilt)
        rebuilt.push_back(Damage.FileName(part));
    for (const std::string& note : RepairedPartsNotes(rebuilt, found))
        WriteOut(note);
}
