/*
 * Finds a reference recovery file, the first one that fits the project, and then judges every file
 * its layout promises against that reference. Results from the search are kept, so each file is
 * parsed at most once and its fault text survives to the final report.
 */
#include "RecoverySet.h"
#include "Errors.h"

#include <cerrno>
#include <optional>

namespace {

struct TCandidate {
    // Empty when the file could not be read; only then does Fault give the reason.
    std::optional<TRecoveryFileInfo> Info;
    std::string Fault;
};

TCandidate ReadCandidate(const std::string& Path) {
    if (!FileExists(Path))
        return {std::nullopt, Path + ": " + SystemErrorText(ENOENT)};
    // A failure becomes text, so one bad file does not end the search.
    try {
        return {ReadRecoveryFile(Path), {}};
    } catch (const std::exception& error) {
        return {std::nullopt, error.what()};
    }
}

bool FitsProject(const TRecoveryFileInfo& Info, int Index, int PartsCount,
                 std::int64_t SourceSize) {
    // The stored index must match the name: recovery file 2 copied over the name of file 1 is
    // refused.
    return Info.Index == Index && Info.Layout.PartsCount == PartsCount &&
           Info.Layout.SourceSize == SourceSize;
}

} // namespace

TRecoverySet LoadRecoverySet(const std::string& ProjectFileName, int PartsCount,
                             std::int64_t SourceSize) {
    std::vector<TCandidate> candidates;
    int reference = -1;
    // The real count is unknown until a header is read, so a gap in the numbering does not stop
    // the search.
    for (int index = 1; index <= MaxRecoveryCount; ++index) {
        candidates.push_back(ReadCandidate(RecoveryFileName(ProjectFileName, index)));
        const TCandidate& candidate = candidates.back();
        if (candidate.Info && FitsProject(*candidate.Info, index, PartsCount, SourceSize)) {
            reference = index - 1;
            break;
        }
    }
    TRecoverySet set;
    if (reference < 0)
        return set;
    const TRecoveryFileInfo& info = *candidates[reference].Info;
    set.Found = true;
    set.Layout = info.Layout;
    set.Checksums = info.Checksums;
    for (int index = 1; index <= set.Layout.RecoveryCount; ++index) {
        const std::string path = RecoveryFileName(ProjectFileName, index);
        set.Paths.push_back(path);
        if (index - 1 == reference) {
            set.Faults.emplace_back();
            continue;
        }
        // With the third file as reference, files 1 and 2 come from the search and files 4 onwards
        // are read now.
        const TCandidate candidate =
            index - 1 < reference ? std::move(candidates[index - 1]) : ReadCandidate(path);
        if (!candidate.Info)
            set.Faults.push_back(candidate.Fault);
        else if (candidate.Info->Index != index || candidate.Info->Layout != set.Layout ||
                 candidate.Info->Checksums != set.Checksums)
            set.Faults.push_back(path + ": файл восстановления не от этого проекта");
        else
            set.Faults.emplace_back();
    }
    return set;
}
