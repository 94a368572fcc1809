#include "FileSplicer.h"

#include "CopyBlock.h"
#include "Errors.h"
#include "FileService.h"
#include "OutputGuard.h"
#include "ProjectFile.h"
#include "UserHooks.h"

#include <algorithm>
#include <array>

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
    // A target that is a symbolic link is replaced where it points, as writing through it would.
    const std::string target = ResolveSymbolicLink(TargetFileName());
    TOutputGuard output;
    TBlockFile joined = TBlockFile::CreateTemporary(ExtractFilePath(target), ".fileslicer-");
    output.Add(joined.Path());

    CopyParts(joined, target);
    if (FCancel)
        return TRunResult::Cancelled;
    if (FileExists(target))
        joined.Sync(); // the old contents go only once the new ones are on the disk
    joined.Close();
    RenameFile(joined.Path(), target);
    output.Keep();
    return TRunResult::Done;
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
