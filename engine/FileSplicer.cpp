#include "FileSplicer.h"

#include "CopyBlock.h"
#include "Errors.h"
#include "FileService.h"
#include "OutputGuard.h"
#include "ProjectFile.h"
#include "RunLock.h"
#include "StagedFile.h"
#include "UserHooks.h"

#include <algorithm>
#include <array>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TProject LoadProject(const std::string& FileName) {
    try {
        return ReadProject(FileName);
    } catch (...) {
        ShowMessage("Ошибка при чтении файла проекта: " + FileName, TMessageKind::Error);
        throw;
    }
}

TFilesFound FindParts(const TFileNameList& PartNames) {
    TFilesFound found;
    for (const TFileName& part : PartNames) {
        found.push_back(FileExists(part));
        if (!found.back())
            ShowMessage("Файл " + part + " не найден", TMessageKind::Error);
    }
    return found;
}

} // namespace

void TFileSplicer::SetProjectFileName(const std::string& FileName) {
    if (!FileExists(FileName) || !IsProjectFileName(FileName))
        return;
    TProject project = LoadProject(FileName);
    FFilesFound = FindParts(project.PartNames);
    FProjectFileName = FileName;
    FFileName = std::move(project.FileName);
    FFileSize = project.FileSize;
    FPartNames = std::move(project.PartNames);
    SetOutputDir(ExtractFileDir(FileName));
}

void TFileSplicer::SetOutputDir(const std::string& Dir) {
    if (Dir.empty())
        FOutputDir = "./";
    else
        FOutputDir = Dir.back() == '/' ? Dir : Dir + "/";
}

TRunResult TFileSplicer::SpliceFile() {
    FCancel = false;
    if (FProjectFileName.empty() ||
        std::find(FFilesFound.begin(), FFilesFound.end(), false) != FFilesFound.end())
        return TRunResult::NotDone;

    CheckTargetIsNotInProject();
    CheckTargetIsPlainFile();
    const std::string target = TargetFileName();
    const TRunLock projectLock(FProjectFileName, TLockKind::Shared,
                               "Проект " + FProjectFileName +
                                   " используется другим запуском программы");
    const TRunLock targetLock(target, TLockKind::Exclusive,
                              "Файл " + target + " используется другим запуском программы");
    RemoveStaleTemporaryFiles(FOutputDir);

    struct stat old {};
    const bool replacing = ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    TStagedFile joined(target, replacing ? old.st_mode & 0777 : NewTargetMode());
    if (replacing && ::geteuid() == 0)
        joined.SetOwner(old.st_uid, old.st_gid);
    CopyParts(joined.File(), target);
    if (FCancel)
        return TRunResult::Cancelled;
    TOutputGuard output;
    output.Commit(joined);
    SyncDirectory(FOutputDir);
    output.Keep();
    return TRunResult::Done;
}

// The parts' permission bits (the project file's when there are no parts), masked by the umask.
unsigned TFileSplicer::NewTargetMode() const {
    const std::string& model = FPartNames.empty() ? FProjectFileName : FPartNames.front();
    struct stat st {};
    return MaskedMode(::stat(model.c_str(), &st) == 0 ? st.st_mode : 0666);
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

void TFileSplicer::CopyParts(TBlockFile& Joined, const std::string& Target) {
    std::array<char, CopyBlockSize> buffer;
    std::int64_t total = 0;
    for (const TFileName& partName : FPartNames) {
        ProcessMessages();
        TBlockFile part = TBlockFile::OpenRead(partName);
        do {
            const std::size_t count = part.Read(buffer.data(), buffer.size());
            total += static_cast<std::int64_t>(count);
            if (total > FFileSize)
                throw SizeMismatch(Target);
            Joined.Write(buffer.data(), count);
            FProgress = ProgressPercent(total, FFileSize);
            if (FOnProgress)
                FOnProgress(*this);
            ProcessMessages();
        } while (!part.AtEnd() && !FCancel);
        part.Close();
        if (FCancel)
            return;
    }
    if (total != FFileSize)
        throw SizeMismatch(Target);
}

EEngineError TFileSplicer::SizeMismatch(const std::string& Target) const {
    return EEngineError("Размер склеенного файла " + Target +
                        " не совпадает с размером, указанным в проекте (" +
                        std::to_string(FFileSize) + " байт)");
}
