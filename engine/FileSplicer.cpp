#include "FileSplicer.h"

#include "Errors.h"
#include "FileService.h"
#include "KernelCopy.h"
#include "NameLimits.h"
#include "OutputGuard.h"
#include "OutputMode.h"
#include "OwnFileNames.h"
#include "PartHasher.h"
#include "ProgressPercent.h"
#include "ProjectFile.h"
#include "RunLock.h"
#include "RunMessages.h"
#include "StagedFile.h"
#include "UserHooks.h"

#include <algorithm>
#include <cassert>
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
    CopyParts(joined.File(), target);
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

// Copies the parts in order. With verification every byte passes through one buffer: it is
// read into it, hashed from it on the hasher's thread while it is written out of it. Without,
// the kernel copies the parts, and the buffer takes over wherever the kernel cannot.
void TFileSplicer::CopyParts(TBlockFile& Joined, const std::string& Target) {
    THashBuffers buffers(Verifies() ? HashDepth : 0, DiskBufferSize());
    std::optional<TPartHasher> hasher; // after the buffers it reads, so it stops first
    if (Verifies())
        hasher.emplace(HashDepth);
    bool inKernel = !hasher;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < FPartNames.size(); ++i) {
        if (Stopped())
            return;
        TBlockFile part = TBlockFile::OpenRead(FPartNames[i]);
        if (hasher)
            hasher->BeginPart();
        if (inKernel)
            inKernel = CopyPartInKernel(part, Joined, total, Target);
        if (!inKernel)
            CopyPartThroughBuffer(part, Joined, buffers, hasher ? &*hasher : nullptr, total,
                                  Target);
        part.Close();
        if (Stopped())
            return;
        // The digests are those read with the project: a part changed since is caught too.
        assert(!hasher || i < FChecksums.Digests.size());
        if (hasher && hasher->EndPart() != FChecksums.Digests[i]) {
            FDamagedPart = i;
            throw DamagedPartError(FPartNames[i]);
        }
    }
    if (total != FFileSize)
        throw SizeMismatch(Target);
}

// Copies the rest of Part in chunks inside the kernel. False when the kernel cannot copy here
// (also when its first call copies nothing of a part that is not empty): the part's offset
// then stands after what was copied, for the copy through memory to go on from.
bool TFileSplicer::CopyPartInKernel(TBlockFile& Part, TBlockFile& Joined, std::int64_t& Total,
                                    const std::string& Target) {
    const int in = Part.Handle();
    const int out = Joined.Handle();
    for (bool first = true;; first = false) {
        // One byte more than the recorded size leaves room for, shows a longer part at once.
        // Total never passes FFileSize (CheckCopied), so the difference cannot overflow.
        constexpr auto chunk = static_cast<std::int64_t>(KernelCopyChunkSize);
        const std::int64_t left = FFileSize - Total;
        const auto count = static_cast<std::size_t>(left < chunk ? left + 1 : chunk);
        const std::optional<std::size_t> copied = KernelCopy(in, out, count, Part.Path(), Target);
        if (!copied || (first && *copied == 0 && Part.Stamp().Size > 0))
            return false;
        assert(*copied <= count);
        Joined.Appended(*copied);
        Total += static_cast<std::int64_t>(*copied);
        CheckCopied(Total, Target);
        ReportCopied(Total);
        if (*copied == 0 || Stopped())
            return true;
    }
}

// Copies the rest of Part through Buffers (of DiskBufferSize bytes), handing each block to
// Hasher (when there is one) while it is written.
void TFileSplicer::CopyPartThroughBuffer(TBlockFile& Part, TBlockFile& Joined,
                                         THashBuffers& Buffers, TPartHasher* Hasher,
                                         std::int64_t& Total, const std::string& Target) {
    const std::size_t size = DiskBufferSize();
    std::size_t count = 0;
    do {
        char* const buffer = Buffers.Next();
        count = Part.Read(buffer, size);
        assert(count <= size);
        Total += static_cast<std::int64_t>(count);
        CheckCopied(Total, Target);
        if (Hasher)
            Hasher->Hash(buffer, count);
        Joined.WriteDirect(buffer, count);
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
