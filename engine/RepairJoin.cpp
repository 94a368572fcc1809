#include "RepairJoin.h"

#include "Errors.h"
#include "FileService.h"
#include "OutputGuard.h"
#include "OutputMode.h"
#include "ReadAt.h"
#include "RecoveryRebuild.h"
#include "RunLock.h"
#include "RunMessages.h"
#include "Sha256.h"
#include "StagedFile.h"

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

constexpr std::size_t CopyBlock = 1 << 20;

// An unnamed file in a directory, readable and writable, gone when closed.
class TScratchFile {
public:
    TScratchFile(const std::string& Dir, const std::string& Name)
        : FName(Name)
        , FFd(::open(Dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600)) {
        if (FFd < 0)
            throw EInOutError(Name, errno);
    }
    ~TScratchFile() { ::close(FFd); }
    TScratchFile(const TScratchFile&) = delete;
    TScratchFile& operator=(const TScratchFile&) = delete;

    // A writer on a second descriptor of the file, from its start.
    TBlockFile Writer() const {
        const int fd = ::dup(FFd);
        if (fd < 0)
            throw EInOutError(FName, errno);
        return TBlockFile::AdoptForWriting(FName, fd);
    }
    int Handle() const { return FFd; }

private:
    std::string FName;
    int FFd;
};

bool Expects(const TPartChecksums& Checksums, std::size_t Part) {
    return Checksums.State == TChecksumState::Present && Part < Checksums.Digests.size();
}

// Rebuilds the parts Parts of Damage into Scratch (one each, in order); false when stopped.
bool RebuildParts(const TProjectDamage& Damage, const std::vector<int>& Parts,
                  std::deque<TScratchFile>& Scratch, const std::string& Dir,
                  const TRecoveryProgress& OnProgress) {
    const TRecoveryLayout& layout = Damage.Map->Layout();
    std::vector<TBlockFile> writers;
    std::vector<TBlockFile*> targets(static_cast<std::size_t>(layout.BlocksPerRow()), nullptr);
    for (const int part : Parts)
        writers.push_back(Scratch.emplace_back(Dir, Damage.FileName(part)).Writer());
    for (std::size_t i = 0; i < Parts.size(); ++i)
        targets[Parts[i]] = &writers[i];
    TFileNameList paths;
    for (const TPartLocation& part : Damage.Parts)
        paths.push_back(part.Path);
    std::vector<std::string> digests;
    if (!RebuildFiles(Damage.Set, *Damage.Map, paths, targets, OnProgress, &digests))
        return false;
    for (TBlockFile& writer : writers)
        writer.Close();
    for (const int part : Parts)
        if (Expects(Damage.Checksums, part) && Damage.Checksums.Digests[part] != digests[part])
            throw EEngineError("Файл " + Damage.FileName(part) +
                               " не восстановлен: контрольная сумма не совпадает");
    return true;
}

} // namespace

TRunResult JoinRepairing(const TProjectDamage& Damage, const std::string& Target,
                         std::vector<int>& Rebuilt, const TRecoveryProgress& OnProgress) {
    if (Damage.Map) {
        if (const std::string reason = BeyondRepairReason(Damage); !reason.empty())
            throw EEngineError(reason);
    } else
        for (const TPartLocation& part : Damage.Parts)
            if (!FileExists(part.Path))
                throw EEngineError(BeyondRepairReason(Damage) +
                                   "; недостаёт: " + ExtractFileName(part.Path));
    const TRunLock targetLock(Target, TLockKind::Exclusive,
                              "Файл " + Target + " уже склеивается другим запуском программы");
    const TRunLock projectLock(Damage.ProjectFileName, TLockKind::Shared,
                               "Проект " + Damage.ProjectFileName +
                                   " используется другим запуском программы");
    const std::string dir = ExtractFileDir(Target);
    const auto count = static_cast<int>(Damage.Project.PartNames.size());
    Rebuilt.clear();
    for (int part = 0; part < count; ++part)
        if (Damage.Map && Damage.Map->State(part) != TFileDamage::Sound &&
            !Damage.Parts[part].Renamed)
            Rebuilt.push_back(part);
    std::deque<TScratchFile> scratch;
    if (!Rebuilt.empty() && !RebuildParts(Damage, Rebuilt, scratch, dir, OnProgress))
        return TRunResult::Cancelled;

    TStagedFile joined(Target, NewOutputMode(FileStampByName(Damage.ProjectFileName).Mode));
    const auto buffer = std::make_unique<char[]>(CopyBlock);
    TSha256 hash;
    std::int64_t total = 0;
    std::size_t nextScratch = 0;
    for (int part = 0; part < count; ++part) {
        const std::int64_t length = ProjectPartLength(Damage.Project, part);
        const bool rebuilt = nextScratch < Rebuilt.size() && Rebuilt[nextScratch] == part;
        std::optional<TBlockFile> file;
        if (!rebuilt)
            file.emplace(TBlockFile::OpenRead(Damage.Parts[part].Path));
        const std::string& path = rebuilt ? Damage.FileName(part) : Damage.Parts[part].Path;
        std::int64_t done = 0;
        for (;;) {
            const std::size_t got =
                rebuilt ? ReadAt(scratch[nextScratch].Handle(), buffer.get(), CopyBlock, done, path)
                        : file->ReadDirect(buffer.get(), CopyBlock);
            if (got == 0)
                break;
            if (!rebuilt)
                hash.Update(buffer.get(), got);
            joined.File().Write(buffer.get(), got);
            done += static_cast<std::int64_t>(got);
            total += static_cast<std::int64_t>(got);
            if (done > length)
                throw EEngineError("Файл " + path + " длиннее, чем записано в проекте");
            if (OnProgress && !OnProgress(total, Damage.Project.FileSize))
                return TRunResult::Cancelled;
        }
        if (rebuilt)
            ++nextScratch;
        else if (const std::string digest = hash.Final();
                 Expects(Damage.Checksums, part) && digest != Damage.Checksums.Digests[part])
            throw DamagedPartError(path);
        if (done != length)
            throw EEngineError("Файл " + path + " короче, чем записано в проекте");
    }
    joined.Finish();
    TOutputGuard output;
    output.Commit(joined);
    SyncDirectory(dir);
    output.Keep();
    return TRunResult::Done;
}
