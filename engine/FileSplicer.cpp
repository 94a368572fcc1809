#include "FileSplicer.h"

#include "BackgroundSync.h"
#include "BlockFile.h"
#include "CopyQueue.h"
#include "Errors.h"
#include "KernelCopy.h"
#include "NameLimits.h"
#include "OutputGuard.h"
#include "OutputMode.h"
#include "OwnFileNames.h"
#include "PartCopy.h"
#include "PartLanes.h"
#include "ProgressPercent.h"
#include "ProjectFile.h"
#include "RunLock.h"
#include "RunMessages.h"
#include "Sha256.h"
#include "StagedFile.h"
#include "UserHooks.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <climits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TFilesFound FindParts(const TFileNameList& PartNames) {
    TFilesFound found;
    for (const TFileName& part : PartNames)
        found.push_back(FileExists(part));
    return found;
}

} // namespace

bool TFileSplicer::SetProjectFileName(const std::string& FileName) {
    if (!FileExists(FileName) || !IsProjectFileName(FileName))
        return false;
    TProject project = ReadProject(FileName);
    TFilesFound found = FindParts(project.PartNames);
    const std::string checksumFile = ChecksumFileName(FileName);
    TPartChecksums checksums = ReadChecksumFile(checksumFile, project.PartNames);
    FFilesFound = std::move(found);
    FChecksums = std::move(checksums);
    FDamagedPart.reset();
    FProjectFileName = FileName;
    FFileName = std::move(project.FileName);
    FFileSize = project.FileSize;
    FPartNames = std::move(project.PartNames);
    SetOutputDir(ExtractFileDir(FileName));
    return true;
}

void TFileSplicer::SetOutputDir(const std::string& Dir) {
    if (Dir.empty())
        FOutputDir = "./";
    else
        FOutputDir = Dir.back() == '/' ? Dir : Dir + "/";
}

TRunResult TFileSplicer::SpliceFile(std::stop_token Stop) {
    FStop = std::move(Stop);
    FDamagedPart.reset();
    if (FProjectFileName.empty() ||
        std::find(FFilesFound.begin(), FFilesFound.end(), false) != FFilesFound.end())
        return TRunResult::NotDone;
    if (const std::string problem = ChecksumProblem(); !problem.empty())
        throw EEngineError(UncheckablePartsText(problem));

    CheckNamesFit();
    CheckTargetIsNotInProject();
    CheckTargetIsPlainFile();
    const std::string target = TargetFileName();
    const TRunLock projectLock(FProjectFileName, TLockKind::Shared,
                               ProjectInUseText(FProjectFileName));
    const TRunLock targetLock(target, TLockKind::Exclusive, FileInUseText(target));
    TFileNameList used = FPartNames;
    used.insert(used.end(), {target, FProjectFileName, ChecksumFileName(FProjectFileName)});
    RemoveStaleTemporaryFiles(FOutputDir, used);

    TStagedFile joined(target, TargetMode());
    TBackgroundSync background; // after the file whose descriptor it syncs
    joined.File().SyncInBackground(background);
    CopyParts(joined.File(), target, background);
    if (Stopped())
        return TRunResult::Cancelled;
    TOutputGuard output;
    output.Commit(joined);
    SyncDirectory(FOutputDir);
    output.Keep();
    return TRunResult::Done;
}

// The bits every part has (the project file's when there are none), as OutputMode.h gives them
// to a new target or one that replaces a regular file.
unsigned TFileSplicer::TargetMode() const {
    const unsigned shared =
        SharedMode(FPartNames.empty() ? TFileNameList{FProjectFileName} : FPartNames);
    const std::string target = TargetFileName();
    struct stat old {};
    if (::lstat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode))
        return NewOutputMode(shared);
    TFileStamp stamp;
    stamp.Mode = old.st_mode;
    stamp.Owner = old.st_uid;
    return ReplacingOutputMode(stamp, shared);
}

void TFileSplicer::CheckNamesFit() const {
    const std::string target = TargetFileName();
    ::CheckNamesFit({target, RunLockFileName(target), RunLockFileName(FProjectFileName),
                     TemporaryNameTemplate(FOutputDir)});
}

std::string TFileSplicer::ChecksumProblem() const {
    if (!FVerify || FProjectFileName.empty())
        return {};
    return ChecksumFileProblem(FChecksums, ChecksumFileName(FProjectFileName));
}

void TFileSplicer::CheckTargetIsPlainFile() const {
    CheckPlainFileOrAbsent(TargetFileName());
}

void TFileSplicer::CheckTargetIsNotInProject() const {
    const std::string target = TargetFileName();
    const auto same = [&](const TFileName& file) {
        return IsSameFile(file, target);
    };
    if (same(FProjectFileName) || std::any_of(FPartNames.begin(), FPartNames.end(), same))
        throw EEngineError("Невозможно склеить файл " + target + ": он является файлом проекта " +
                           FProjectFileName);
}

// Copies the parts, each sent to the disk by Background while the copy goes on, and returns
// once the joined file is on the disk. The kernel copies the bytes wherever it can, a buffer
// takes over wherever it cannot. Without verification the parts are copied in order; with it,
// one thread copies them while lanes (one per processor, each a part of its own) read back what
// it copied and hash it.
void TFileSplicer::CopyParts(TBlockFile& Joined, const std::string& Target,
                             TBackgroundSync& Background) {
    if (Verifies())
        CopyPartsInLanes(Joined, Target);
    else {
        const auto buffer = std::make_unique_for_overwrite<char[]>(DiskBufferSize());
        bool inKernel = true;
        std::int64_t total = 0;
        for (const TFileName& partName : FPartNames) {
            if (Stopped())
                return;
            TBlockFile part = TBlockFile::OpenRead(partName);
            if (inKernel)
                inKernel = CopyPartInKernel(part, Joined, total, Target);
            if (!inKernel)
                CopyPartThroughBuffer(part, Joined, buffer.get(), total, Target);
            part.Close();
        }
        if (Stopped())
            return;
        if (total != FFileSize)
            throw SizeMismatch(Target);
    }
    if (!Stopped())
        Background.Wait(FStop);
}

void TFileSplicer::CopyPartsInLanes(TBlockFile& Joined, const std::string& Target) {
    // Every part's place in the joined file; parts that do not add up to the recorded size
    // are refused before anything is written.
    std::vector<std::int64_t> offsets{0};
    for (const TFileName& part : FPartNames) {
        if (const std::string reason = NotAFileToReadReason(part); !reason.empty())
            throw EInOutError(part, reason);
        offsets.push_back(offsets.back() + FileStampByName(part).Size);
        if (offsets.back() > FFileSize)
            throw SizeMismatch(Target);
    }
    if (offsets.back() != FFileSize)
        throw SizeMismatch(Target);
    // One thread copies the parts into place; the lanes read back what it copied and hash it,
    // so that what is checked is what the joined file holds.
    TCopyQueue copies;
    // The damaged part reported is the first in order: no part after it is begun.
    std::atomic<int> firstDamaged{INT_MAX};
    RunInLanes(
        static_cast<int>(FPartNames.size()),
        [&](int Part, TLaneProgress& Progress) {
            if (Part > firstDamaged.load())
                return;
            const auto part = static_cast<std::size_t>(Part);
            if (!CopyPartAt(part, offsets[part], offsets[part + 1] - offsets[part], Joined, copies,
                            Target, Progress)) {
                int first = firstDamaged.load();
                while (Part < first && !firstDamaged.compare_exchange_weak(first, Part)) {
                }
            }
        },
        [this](std::int64_t Total) {
            ReportCopied(Total);
            return !Stopped();
        },
        FStop);
    if (firstDamaged.load() != INT_MAX) {
        const auto part = static_cast<std::size_t>(firstDamaged.load());
        FDamagedPart = part;
        throw DamagedPartError(FPartNames[part]);
    }
}

bool TFileSplicer::CopyPartAt(std::size_t Part, std::int64_t Offset, std::int64_t Length,
                              TBlockFile& Joined, TCopyQueue& Copies, const std::string& Target,
                              TLaneProgress& Progress) const {
    TBlockFile part = TBlockFile::OpenRead(FPartNames[Part]);
    TSha256 hash;
    const TCopiedPart copied = CopyAndHash(Copies, part, 0, Length, Joined, Offset, hash, Progress);
    if (copied.Stopped)
        return true;
    // A part shorter or longer than it was when measured.
    if (copied.Copied != Length || part.Stamp().Size != Length)
        throw SizeMismatch(Target);
    part.Close();
    // The digests are those read with the project: a part changed since is caught too.
    assert(Part < FChecksums.Digests.size());
    return hash.Final() == FChecksums.Digests[Part];
}

// Copies the rest of Part in chunks inside the kernel. False when the kernel cannot copy here
// (also when its first call copies nothing of a part that is not empty): the part's offset
// then stands after what was copied, for the copy through memory to go on from.
bool TFileSplicer::CopyPartInKernel(TBlockFile& Part, TBlockFile& Joined, std::int64_t& Total,
                                    const std::string& Target) {
    for (bool first = true;; first = false) {
        // One byte more than the recorded size leaves room for, shows a longer part at once.
        // Total never passes FFileSize (CheckCopied), so the difference cannot overflow.
        constexpr auto chunk = static_cast<std::int64_t>(KernelCopyChunkSize);
        const std::int64_t left = FFileSize - Total;
        const auto count = static_cast<std::size_t>(left < chunk ? left + 1 : chunk);
        const std::optional<std::size_t> copied = Joined.CopyFrom(Part, count);
        if (!copied || (first && *copied == 0 && Part.Stamp().Size > 0))
            return false;
        assert(*copied <= count);
        Total += static_cast<std::int64_t>(*copied);
        CheckCopied(Total, Target);
        ReportCopied(Total);
        if (*copied == 0 || Stopped())
            return true;
    }
}

// Copies the rest of Part through Buffer (of DiskBufferSize bytes).
void TFileSplicer::CopyPartThroughBuffer(TBlockFile& Part, TBlockFile& Joined, char* Buffer,
                                         std::int64_t& Total, const std::string& Target) {
    const std::size_t size = DiskBufferSize();
    std::size_t count = 0;
    do {
        count = Part.Read(Buffer, size);
        assert(count <= size);
        Total += static_cast<std::int64_t>(count);
        CheckCopied(Total, Target);
        Joined.WriteDirect(Buffer, count);
        ReportCopied(Total);
    } while (count == size && !Stopped());
}

void TFileSplicer::CheckCopied(std::int64_t Total, const std::string& Target) const {
    if (Total > FFileSize)
        throw SizeMismatch(Target);
}

void TFileSplicer::ReportCopied(std::int64_t Total) {
    FCopied = Total;
    FProgress = ProgressPercent(Total, FFileSize);
    if (FOnProgress)
        FOnProgress(*this);
}

EEngineError TFileSplicer::SizeMismatch(const std::string& Target) const {
    return EEngineError("Размер склеенного файла " + Target +
                        " не совпадает с размером, указанным в проекте (" +
                        std::to_string(FFileSize) + " байт)");
}
