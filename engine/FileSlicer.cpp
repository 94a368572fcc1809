/*
 * Cuts a chosen source into part files, optional recovery files, a checksum file and a project
 * file, all written as staged files that get their names at the end. The source is chosen first,
 * because the default project name and the part size derive from it. SliceFile checks the output
 * names, locks the project, copies and hashes through CopyParts, confirms that the source stayed
 * the same and then commits the staged files. The stamp and size stored with the source are the
 * reference for part offsets, progress and that final check.
 */
#include "FileSlicer.h"

#include "BackgroundSync.h"
#include "BlockFile.h"
#include "ChecksumFile.h"
#include "Errors.h"
#include "NameLimits.h"
#include "OutputGuard.h"
#include "OutputMode.h"
#include "OwnFileNames.h"
#include "PartCopy.h"
#include "ProgressPercent.h"
#include "ProjectFile.h"
#include "RecoveryFile.h"
#include "RecoveryLayout.h"
#include "ReplacedProject.h"
#include "RunLock.h"
#include "RunMessages.h"
#include "SliceRecovery.h"
#include "StagedFile.h"
#include "UserHooks.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>

void TFileSlicer::SetFileName(const std::string& FileName) {
    if (!FileExists(FileName))
        return;
    const TFileStamp stamp = FileStampByName(FileName);
    FFileName = FileName;
    FFileStamp = stamp;
    FFileSize = stamp.Size;
    // Both setters use the fields stored above, so they come last. They also overwrite any project
    // name or parts count set earlier: callers set their own values after choosing the source. The
    // recovery count is kept.
    SetProjectFileName(DefaultProjectName(FileName));
    SetPartsCount(2);
}

void TFileSlicer::SetProjectFileName(const std::string& Name) {
    FProjectFileName = ProjectNameFor(Name, FFileName);
}

void TFileSlicer::SetPartsCount(int Count) {
    if (Count < 1)
        throw std::out_of_range("parts count " + std::to_string(Count));
    FPartsCount = Count;
    // For 10 bytes in 3 parts this gives 3 + 1 = 4, so the parts hold 4, 4 and 2 bytes. The check
    // above also keeps a zero Count out of the division.
    FPartSize = FFileSize / Count + (FFileSize % Count != 0); // the ceiling, without overflow
}

void TFileSlicer::SetRecoveryCount(int Count) {
    if (Count < 0 || Count > MaxRecoveryCount)
        throw std::out_of_range("recovery count " + std::to_string(Count));
    FRecoveryCount = Count;
}

TFileNameList TFileSlicer::RecoveryNames() const {
    TFileNameList names;
    for (int n = 1; n <= FRecoveryCount; ++n)
        names.push_back(RecoveryFileName(FProjectFileName, n));
    return names;
}

// Builds the list from the current settings, not from FPartNames, so the checks work before a run
// has begun. The lock name and the temporary name are tested for length too but left out of the
// result, because callers treat what is returned as files to be replaced.
TFileNameList TFileSlicer::OutputNames() const {
    TFileNameList outputs = ::MakePartNames(FProjectFileName, FPartsCount);
    CheckNamesFitProject(FFileName, FProjectFileName, outputs);
    outputs.insert(outputs.begin(), FProjectFileName);
    const TFileNameList recovery = RecoveryNames();
    outputs.insert(outputs.end(), recovery.begin(), recovery.end());
    outputs.push_back(ChecksumFileName(FProjectFileName));
    TFileNameList created = outputs;
    created.push_back(RunLockFileName(FProjectFileName));
    created.push_back(TemporaryNameTemplate(ExtractFilePath(FProjectFileName)));
    CheckNamesFit(created);
    return outputs;
}

TFileNameList TFileSlicer::ExistingOutputs() const {
    TFileNameList existing;
    for (const TFileName& output : OutputNames()) {
        struct stat st {};
        // lstat does not follow links, so a symbolic link whose target is gone still counts as
        // existing.
        if (::lstat(output.c_str(), &st) == 0)
            existing.push_back(output);
    }
    return existing;
}

void TFileSlicer::CheckOutputsArePlainFiles() const {
    for (const TFileName& output : OutputNames())
        CheckPlainFileOrAbsent(output);
}

void TFileSlicer::CheckOutputIsNotSource() const {
    if (FRecoveryCount > 0)
        MakeRecoveryLayout(FPartsCount, FRecoveryCount, FFileSize); // raises when it cannot
    TFileNameList outputs = OutputNames();
    // The old project may list names the new settings do not produce: going from 5 parts to 3, the
    // last two old parts appear in its list alone, and one of them could be the source.
    if (FileExists(FProjectFileName)) {
        // Replacing an existing project deletes the parts it lists.
        try {
            const TFileNameList listed = ReadProject(FProjectFileName).PartNames;
            outputs.insert(outputs.end(), listed.begin(), listed.end());
        } catch (const std::exception&) {
            // An unreadable project is reported when it is deleted; it deletes nothing.
        }
    }
    for (const TFileName& output : outputs)
        if (IsSameFile(output, FFileName))
            throw EEngineError("Невозможно разделить файл " + FFileName + ": файл " + output +
                               " совпадает с разделяемым файлом");
}

// The setters do not refresh FPartNames; it keeps the names of the previous run until SliceFile
// calls this.
void TFileSlicer::MakePartNames() {
    FPartNames = ::MakePartNames(FProjectFileName, FPartsCount);
}

TRunResult TFileSlicer::SliceFile(std::stop_token Stop) {
    FStop = std::move(Stop);
    if (FFileName.empty())
        return TRunResult::NotDone;
    CheckOutputIsNotSource();
    CheckOutputsArePlainFiles();
    MakePartNames();
    const TRunLock lock(FProjectFileName, TLockKind::Exclusive, ProjectInUseText(FProjectFileName));
    // Read under the lock and before any commit, since the commit of the new project file replaces
    // the list that RemoveLeftovers needs at the end.
    const TReplacedProject old(FProjectFileName);
    TFileNameList used = OutputNames();
    used.push_back(FFileName);
    const TFileNameList oldFiles = old.Files();
    used.insert(used.end(), oldFiles.begin(), oldFiles.end());
    RemoveStaleTemporaryFiles(ExtractFilePath(FProjectFileName), used);

    TBlockFile source = TBlockFile::OpenRead(FFileName);
    const unsigned mode = NewOutputMode(FFileStamp.Mode);
    TStagedParts parts(FPartNames.size());
    // A deque, because CopyParts keeps pointers to the files of earlier elements while it appends
    // more; growing at the end leaves references to existing elements valid.
    std::deque<TStagedFile> recovery;
    std::vector<std::string> digests;
    TBackgroundSync background; // after the outputs whose descriptors it syncs
    const std::optional<std::int64_t> copied =
        CopyParts(source, parts, recovery, digests, mode, background);
    if (!copied || !background.Wait(FStop))
        return TRunResult::Cancelled;
    // Runs after the last read and before Close, because it takes the stamp and tries one more
    // read through the same open file.
    CheckSourceUnchanged(source, *copied);
    // On the disk already: the last forcing before naming is quick.
    for (const std::unique_ptr<TStagedFile>& part : parts)
        part->File().Sync();
    for (TStagedFile& file : recovery)
        file.File().Sync();
    source.Close();
    TStagedFile checksums(ChecksumFileName(FProjectFileName), mode);
    WriteChecksumFile(checksums, digests);
    TStagedFile project(FProjectFileName, mode);
    WriteProjectFile(project);
    // A stop that came while the last forcings ended still stops the run: nothing is named.
    if (Stopped())
        return TRunResult::Cancelled;
    // Until Keep is reached, an exception from a commit or from SyncDirectory makes the guard undo
    // the naming. The project file goes last, so its new version does not appear before the files
    // it lists.
    TOutputGuard output;
    for (const std::unique_ptr<TStagedFile>& part : parts)
        output.Commit(*part);
    for (TStagedFile& file : recovery)
        output.Commit(file);
    output.Commit(checksums);
    output.Commit(project);
    SyncDirectory(ExtractFilePath(FProjectFileName));
    output.Keep();
    old.RemoveLeftovers();
    return TRunResult::Done;
}

std::optional<std::int64_t> TFileSlicer::CopyParts(TBlockFile& Source, TStagedParts& Parts,
                                                   std::deque<TStagedFile>& Recovery,
                                                   std::vector<std::string>& Digests, unsigned Mode,
                                                   TBackgroundSync& Background) {
    // Lanes may call this at the same time without a lock: Parts already has its full size, and
    // each call fills just the slot of its own part.
    const auto stage = [&](int Part) -> TBlockFile& {
        const auto part = static_cast<std::size_t>(Part);
        Parts[part] = std::make_unique<TStagedFile>(FPartNames[part], Mode);
        TBlockFile& file = Parts[part]->File();
        file.SyncInBackground(Background);
        return file;
    };
    std::vector<TBlockFile*> recovery;
    for (const TFileName& name : RecoveryNames()) {
        recovery.push_back(&Recovery.emplace_back(name, Mode).File());
        recovery.back()->SyncInBackground(Background);
    }
    const auto onProgress = [this](std::int64_t Done) {
        ReportProgress(Done);
        return !Stopped();
    };
    // Row coding needs the targets of the whole set at once, so the parts are staged up front
    // here, unlike in the plain copy below.
    if (!recovery.empty()) {
        // The parts on lanes, the recovery files coded row by row on the lanes beside them.
        std::vector<TBlockFile*> parts;
        for (int part = 0; part < FPartsCount; ++part)
            parts.push_back(&stage(part));
        const TRecoveryLayout layout = MakeRecoveryLayout(FPartsCount, FRecoveryCount, FFileSize);
        if (!SliceRows(Source, layout, parts, recovery, Digests, onProgress, FStop))
            return std::nullopt;
        return FFileSize;
    }
    // Both vectors get their full size before the lanes start, so each lane writes its own element
    // and nothing is reallocated under another lane.
    Digests.assign(FPartNames.size(), {});
    std::vector<std::int64_t> copied(FPartNames.size(), 0);
    const bool done = RunInLanes(
        FPartsCount,
        [&](int Part, TLaneProgress& Progress) {
            // Each part's file is created by the lane that writes it: the first copies start
            // at once instead of after the creation of every part's file.
            TBlockFile& target = stage(Part);
            const std::int64_t offset = FPartSize * Part;
            // The ceiling can use up the source before the last part. For 5 bytes in 4 parts the
            // part size is 2 and the offsets are 0, 2, 4 and 6; the last difference is -1, which
            // the clamp turns into an empty part.
            const std::int64_t length = std::clamp<std::int64_t>(FFileSize - offset, 0, FPartSize);
            copied[static_cast<std::size_t>(Part)] =
                CopySourcePart(Source, offset, length, target, Digests[Part], Progress);
        },
        onProgress, FStop);
    if (!done)
        return std::nullopt;
    std::int64_t total = 0;
    for (const std::int64_t bytes : copied)
        total += bytes;
    return total;
}

void TFileSlicer::ReportProgress(std::int64_t Copied) {
    // The fields are updated before the handler is called, so that it reads the new values through
    // Sender.
    FCopied = Copied;
    FProgress = ProgressPercent(Copied, FFileSize);
    if (FOnProgress)
        FOnProgress(*this);
}

const std::string& TFileSlicer::FileBeingWritten() const {
    // An empty source has a part size of 0, which must not reach the division below.
    if (FRecoveryCount > 0 || FPartNames.empty() || FPartSize <= 0)
        return FProjectFileName;
    // Progress comes at part ends: a part just ended means the next one has begun.
    const std::int64_t part = FCopied / FPartSize;
    // With 3 parts of 4 bytes, 4 copied bytes give index 1, and all 12 give 3, which is held to
    // the last index, 2.
    return FPartNames[static_cast<std::size_t>(
        std::min<std::int64_t>(part, static_cast<std::int64_t>(FPartNames.size()) - 1))];
}

void TFileSlicer::CheckSourceUnchanged(TBlockFile& Source, std::int64_t Copied) const {
    const TFileStamp now = Source.Stamp();
    if (now.Size != FFileSize)
        throw EEngineError("Размер файла " + FFileName +
                               " изменился во время разделения: " + std::to_string(now.Size) +
                               " байт вместо " + std::to_string(FFileSize),
                           TEngineErrorKind::SourceChanged);
    // A file whose reported size is not what it holds (as in /proc and /sys).
    if (Copied != FFileSize)
        throw EEngineError("Из файла " + FFileName + " прочитано " + std::to_string(Copied) +
                           " байт, а его размер " + std::to_string(FFileSize) + " байт");
    // A byte readable at offset FFileSize means that the source goes on past its recorded size,
    // even when the stamp reports the same size.
    char extra = 0;
    if (Source.ReadAt(&extra, 1, FFileSize) != 0 || !SameContents(FFileStamp, now))
        throw SourceChangedError(FFileName);
}

void TFileSlicer::WriteProjectFile(TStagedFile& Project) const {
    for (const std::string& line : ProjectFileLines(FFileName, FFileSize, FPartNames)) {
        Project.File().Write(line.data(), line.size());
        Project.File().Write("\r\n", 2);
    }
}

void TFileSlicer::WriteChecksumFile(TStagedFile& Checksums,
                                    const std::vector<std::string>& Digests) const {
    // The names must stand in the order in which CopyParts fills Digests: the parts first, then
    // the recovery files.
    TFileNameList names = FPartNames;
    const TFileNameList recovery = RecoveryNames();
    names.insert(names.end(), recovery.begin(), recovery.end());
    const std::string text = FormatChecksumFile(names, Digests);
    Checksums.File().Write(text.data(), text.size());
}
