#include "RepairProject.h"

#include "BlockFile.h"
#include "Errors.h"
#include "OutputGuard.h"
#include "OutputMode.h"
#include "RecoveryRebuild.h"
#include "RunLock.h"
#include "RunMessages.h"
#include "StagedFile.h"

#include <deque>

namespace {

const char* DamageWords(TFileDamage State) {
    switch (State) {
    case TFileDamage::Missing:
        return "недостаёт";
    case TFileDamage::WrongSize:
        return "неверного размера";
    case TFileDamage::Damaged:
        return "повреждён";
    case TFileDamage::Unreadable:
        return "не читается";
    case TFileDamage::Sound:
        break;
    }
    return "цел";
}

} // namespace

std::vector<int> TProjectDamage::FilesToWrite() const {
    std::vector<int> files;
    if (!Map)
        return files;
    for (int file = 0; file < Map->Layout().BlocksPerRow(); ++file) {
        const bool renamed = file < Map->Layout().PartsCount && Parts[file].Renamed;
        if (Map->State(file) != TFileDamage::Sound || renamed)
            files.push_back(file);
    }
    return files;
}

std::string TProjectDamage::FileName(int File) const {
    const int parts = static_cast<int>(Project.PartNames.size());
    return File < parts ? Project.PartNames[File] : Set.Paths[File - parts];
}

namespace {

// The damage seen without reading the files' data.
TDamageMap VisibleDamage(const TProjectDamage& Damage) {
    const TRecoveryLayout& layout = Damage.Set.Layout;
    TDamageMap map(layout);
    for (int part = 0; part < layout.PartsCount; ++part) {
        const std::string& path = Damage.Parts[part].Path;
        if (!FileExists(path))
            map.SetState(part, TFileDamage::Missing, path + ": " + SystemErrorText(ENOENT));
        else if (FileStampByName(path).Size != layout.PartLength(part))
            map.SetState(part, TFileDamage::WrongSize);
    }
    for (int n = 0; n < layout.RecoveryCount; ++n)
        if (!Damage.Set.Usable(n))
            map.SetState(layout.PartsCount + n,
                         FileExists(Damage.Set.Paths[n]) ? TFileDamage::Damaged
                                                         : TFileDamage::Missing,
                         Damage.Set.Faults[n]);
    return map;
}

} // namespace

TProjectDamage SurveyProject(const std::string& ProjectFileName, const TFileNameList& Dirs) {
    TProjectDamage damage;
    damage.ProjectFileName = ProjectFileName;
    damage.Project = ReadProject(ProjectFileName);
    damage.Checksums =
        ReadChecksumFile(ChecksumFileName(ProjectFileName), damage.Project.PartNames);
    damage.Parts = LocateParts(damage.Project, damage.Checksums, Dirs);
    const auto parts = static_cast<int>(damage.Project.PartNames.size());
    damage.Set = LoadRecoverySet(ProjectFileName, parts, damage.Project.FileSize);
    if (damage.Set.Found)
        damage.Map = VisibleDamage(damage);
    return damage;
}

std::optional<TProjectDamage> AssessProject(const std::string& ProjectFileName,
                                            const TFileNameList& Dirs,
                                            const TRecoveryProgress& OnProgress) {
    TProjectDamage damage = SurveyProject(ProjectFileName, Dirs);
    if (!damage.Set.Found)
        return damage;
    TFileNameList paths;
    for (const TPartLocation& part : damage.Parts)
        paths.push_back(part.Path);
    damage.Map = MapDamage(damage.Set, paths, OnProgress);
    if (!damage.Map)
        return std::nullopt;
    return damage;
}

std::string BeyondRepairReason(const TProjectDamage& Damage) {
    if (Damage.Repairable())
        return {};
    std::string text = "Проект " + Damage.ProjectFileName + " не восстановить";
    if (!Damage.Map)
        return text + ": у него нет пригодных файлов восстановления";
    const TDamageMap& map = *Damage.Map;
    for (int file = 0; file < map.Layout().BlocksPerRow(); ++file)
        if (map.State(file) != TFileDamage::Sound)
            text += std::string("; ") + DamageWords(map.State(file)) + ": " +
                    ExtractFileName(Damage.FileName(file));
    return text + "; нужно файлов восстановления: " + std::to_string(map.RecoveryFilesNeeded()) +
           ", а их " + std::to_string(map.Layout().RecoveryCount);
}

TRunResult RepairProject(const TProjectDamage& Damage, const TRecoveryProgress& OnProgress) {
    if (const std::string reason = BeyondRepairReason(Damage); !reason.empty())
        throw EEngineError(reason);
    const std::vector<int> files = Damage.FilesToWrite();
    if (files.empty())
        return TRunResult::NotDone;
    const TRunLock lock(Damage.ProjectFileName, TLockKind::Exclusive,
                        ProjectInUseText(Damage.ProjectFileName));
    const unsigned mode = NewOutputMode(FileStampByName(Damage.ProjectFileName).Mode);
    const TRecoveryLayout& layout = Damage.Map->Layout();
    std::deque<TStagedFile> staged;
    std::vector<TBlockFile*> targets(static_cast<std::size_t>(layout.BlocksPerRow()), nullptr);
    for (const int file : files)
        CheckPlainFileOrAbsent(Damage.FileName(file)); // never written through a link
    for (const int file : files)
        targets[file] = &staged.emplace_back(Damage.FileName(file), mode).File();
    TFileNameList paths;
    for (const TPartLocation& part : Damage.Parts)
        paths.push_back(part.Path);
    std::vector<std::string> digests;
    if (!RebuildFiles(Damage.Set, *Damage.Map, paths, targets, OnProgress, &digests))
        return TRunResult::Cancelled;
    for (const int file : files) {
        const std::vector<std::string>& expected =
            file < layout.PartsCount ? Damage.Checksums.Digests : Damage.Checksums.RecoveryDigests;
        const std::size_t index = file < layout.PartsCount ? file : file - layout.PartsCount;
        if (Damage.Checksums.State == TChecksumState::Present && index < expected.size() &&
            !expected[index].empty() && expected[index] != digests[file])
            throw EEngineError(NotRebuiltText(Damage.FileName(file)));
    }
    for (TStagedFile& file : staged)
        file.File().Sync();
    TOutputGuard output;
    for (TStagedFile& file : staged)
        output.Commit(file);
    SyncDirectory(ExtractFilePath(Damage.ProjectFileName));
    output.Keep();
    return TRunResult::Done;
}
