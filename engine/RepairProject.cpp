#include "RepairProject.h"

#include "BackgroundSync.h"
#include "BlockFile.h"
#include "Crc32c.h"
#include "Errors.h"
#include "OutputGuard.h"
#include "OutputMode.h"
#include "RowBlockReader.h"
#include "RowJoin.h"
#include "RunLock.h"
#include "RunMessages.h"
#include "Sha256.h"
#include "StagedFile.h"

#include <atomic>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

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

namespace {

// The files a repair writes, each staged beside its own name and sent to the disk by a
// background syncer: a part gets its bytes, a recovery file its header, rows and table. The
// pass checks every block of the files written, and of every part when CheckParts; a file it
// finds damaged joins them there, its earlier rows copied from itself.
class TRepairTargets final : public TRowSink {
public:
    TRepairTargets(const TProjectDamage& Damage, const std::vector<int>& Files, bool CheckParts,
                   unsigned Mode, std::deque<TStagedFile>& Staged, TBackgroundSync& Background)
        : FDamage(Damage)
        , FLayout(Damage.Set.Layout)
        , FCheckParts(CheckParts)
        , FMode(Mode)
        , FStaged(Staged)
        , FBackground(Background)
        , FFiles(static_cast<std::size_t>(FLayout.BlocksPerRow()), nullptr)
        , FWriters(FFiles.size())
        , FHashes(FFiles.size()) {
        for (const int file : Files)
            Add(file);
    }

    bool Checks(int File) const override {
        return (FCheckParts && File < FLayout.PartsCount) || Wants(File);
    }
    bool Wants(int File) const override { return FFiles[File] != nullptr; }
    void Deliver(std::int64_t Row, int File, const unsigned char* Data) override {
        if (FWriters[File]) {
            FWriters[File]->WriteRow(Data);
            return;
        }
        const auto length = static_cast<std::size_t>(FLayout.DataLength(File, Row));
        FHashes[File]->Update(Data, length);
        FFiles[File]->WriteDirect(reinterpret_cast<const char*>(Data), length);
    }
    void Damaged(std::int64_t Row, int File) override {
        if (Wants(File))
            return;
        Add(File);
        CopyEarlierRows(Row, File);
    }

    // Writes the recovery files' tables and lets the syncer force every file to the disk.
    void Finish() {
        for (std::optional<TRecoveryFileWriter>& writer : FWriters)
            if (writer)
                writer->Finish(FDamage.Set.Checksums);
        for (TBlockFile* file : FFiles)
            if (file)
                file->WritesDone();
    }
    // Raises when a file written does not match the checksum file's line for it.
    void CheckDigests() const {
        const TPartChecksums& checksums = FDamage.Checksums;
        for (int file = 0; file < FLayout.BlocksPerRow(); ++file) {
            if (!FFiles[file])
                continue;
            const bool part = file < FLayout.PartsCount;
            const std::vector<std::string>& expected =
                part ? checksums.Digests : checksums.RecoveryDigests;
            const auto index = static_cast<std::size_t>(part ? file : file - FLayout.PartsCount);
            const std::string digest = part ? FHashes[file]->Final() : FWriters[file]->Digest();
            if (checksums.State == TChecksumState::Present && index < expected.size() &&
                !expected[index].empty() && expected[index] != digest)
                throw EEngineError(NotRebuiltText(FDamage.FileName(file)));
        }
    }

private:
    void Add(int File) {
        const std::string name = FDamage.FileName(File);
        CheckPlainFileOrAbsent(name); // never written through a link
        TBlockFile& file = FStaged.emplace_back(name, FMode).File();
        file.SyncInBackground(FBackground);
        FFiles[File] = &file;
        if (File < FLayout.PartsCount)
            FHashes[File] = std::make_unique<TSha256>();
        else
            FWriters[File].emplace(file, FLayout, File - FLayout.PartsCount + 1);
    }
    // Rows before Row of File were found sound: they are read again and written as they are.
    void CopyEarlierRows(std::int64_t Row, int File) {
        TFileNameList parts;
        for (const TPartLocation& part : FDamage.Parts)
            parts.push_back(part.Path);
        TRowBlockReader reader(FLayout, parts, FDamage.Set.Paths);
        const auto block = std::make_unique_for_overwrite<unsigned char[]>(
            static_cast<std::size_t>(FLayout.BlockSize));
        for (std::int64_t row = 0; row < Row; ++row) {
            reader.Read(row, File, block.get());
            if (Crc32c(block.get(), static_cast<std::size_t>(FLayout.RowLength(row))) !=
                FDamage.Set.Checksums.At(row, File))
                throw EEngineError(ChangedDuringRepairText(
                    File < FLayout.PartsCount ? parts[File] : FDamage.FileName(File)));
            Deliver(row, File, block.get());
        }
    }

    const TProjectDamage& FDamage;
    const TRecoveryLayout& FLayout;
    bool FCheckParts;
    unsigned FMode;
    std::deque<TStagedFile>& FStaged;
    TBackgroundSync& FBackground;
    std::vector<TBlockFile*> FFiles; // null for a file not written
    std::vector<std::optional<TRecoveryFileWriter>> FWriters;
    std::vector<std::unique_ptr<TSha256>> FHashes;
};

// Checks the blocks of every recovery file on a thread of its own while the row pass reads the
// parts.
class TRecoveryCheck {
public:
    explicit TRecoveryCheck(const TRecoverySet& Set)
        : FThread([this, &Set] { Run(Set); }) {}
    ~TRecoveryCheck() {
        FStop.store(true);
        if (FThread.joinable())
            FThread.join();
    }
    TRecoveryCheck(const TRecoveryCheck&) = delete;
    TRecoveryCheck& operator=(const TRecoveryCheck&) = delete;

    // Waits for the check and returns its map; raises what the check raised.
    const TDamageMap& Result() {
        FThread.join();
        if (FFailure)
            std::rethrow_exception(FFailure);
        return *FMap;
    }

private:
    void Run(const TRecoverySet& Set) {
        try {
            FMap =
                MapRecoveryFiles(Set, [this](std::int64_t, std::int64_t) { return !FStop.load(); });
        } catch (...) {
            FFailure = std::current_exception();
        }
    }

    std::atomic<bool> FStop{false};
    std::optional<TDamageMap> FMap;
    std::exception_ptr FFailure;
    std::thread FThread; // last: started once everything above exists
};

// The recovery files the check found damaged that Targets does not write yet; Damage's map
// gets their bad blocks.
std::vector<int> DamagedLater(TProjectDamage& Damage, const TDamageMap& Checked,
                              const TRepairTargets& Targets) {
    const TRecoveryLayout& layout = Damage.Set.Layout;
    std::vector<int> files;
    for (int file = layout.PartsCount; file < layout.BlocksPerRow(); ++file) {
        if (Targets.Wants(file) || Checked.BadBlocks(file) == 0)
            continue;
        files.push_back(file);
        for (std::int64_t row = 0; row < layout.RowCount; ++row)
            if (Checked.Bad(row, file))
                Damage.Map->MarkBad(row, file);
    }
    return files;
}

// Raises why Damage cannot be repaired, every file mapped first so that each damaged one is
// named.
[[noreturn]] void RefuseBeyondRepair(TProjectDamage& Damage) {
    if (Damage.Set.Found) {
        TFileNameList paths;
        for (const TPartLocation& part : Damage.Parts)
            paths.push_back(part.Path);
        Damage.Map = MapDamage(Damage.Set, paths);
    }
    throw EEngineError(BeyondRepairReason(Damage));
}

} // namespace

TRunResult RepairProject(TProjectDamage& Damage, const TRecoveryProgress& OnProgress) {
    if (!Damage.Repairable())
        RefuseBeyondRepair(Damage);
    const TRunLock lock(Damage.ProjectFileName, TLockKind::Exclusive,
                        ProjectInUseText(Damage.ProjectFileName));
    const unsigned mode = NewOutputMode(FileStampByName(Damage.ProjectFileName).Mode);
    std::deque<TStagedFile> staged;
    TBackgroundSync background; // after the files whose descriptors it syncs
    std::deque<TRepairTargets> passes;
    std::vector<int> rebuilt;
    {
        TRecoveryCheck check(Damage.Set);
        TRepairTargets& targets =
            passes.emplace_back(Damage, Damage.FilesToWrite(), true, mode, staged, background);
        if (!PassRows(Damage, targets, rebuilt, OnProgress))
            return TRunResult::Cancelled;
        // Damage only the check found is in recovery files the pass did not need: a second
        // pass rebuilds them, reading only their rows' sources where they are damaged.
        const std::vector<int> later = DamagedLater(Damage, check.Result(), targets);
        if (!later.empty() &&
            !PassRows(Damage, passes.emplace_back(Damage, later, false, mode, staged, background),
                      rebuilt))
            return TRunResult::Cancelled;
    }
    if (staged.empty())
        return TRunResult::NotDone;
    for (TRepairTargets& targets : passes) {
        targets.Finish();
        targets.CheckDigests();
    }
    background.Wait();
    for (TStagedFile& file : staged)
        file.File().Sync(); // on the disk already: quick
    TOutputGuard output;
    for (TStagedFile& file : staged)
        output.Commit(file);
    SyncDirectory(ExtractFilePath(Damage.ProjectFileName));
    output.Keep();
    return TRunResult::Done;
}
