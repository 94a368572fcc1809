#include "FileSlicer.h"

#include "CopyBlock.h"
#include "Errors.h"
#include "FSUtils.h"
#include "FileService.h"
#include "OutputGuard.h"
#include "ProjectFile.h"
#include "UserHooks.h"

#include <algorithm>
#include <array>
#include <stdexcept>

void TFileSlicer::SetFileName(const std::string& FileName) {
    if (!FileExists(FileName))
        return;
    const std::int64_t size = FileSizeByName(FileName);
    if (size < 0) {
        ShowMessage("Невозможно открыть файл " + FileName, TMessageKind::Error);
        return;
    }
    FFileName = FileName;
    FFileSize = size;
    SetProjectFileName(DefaultProjectName(FileName));
    SetPartsCount(2);
}

void TFileSlicer::SetProjectFileName(const std::string& Name) {
    FProjectFileName = NormalizeProjectName(Name);
}

void TFileSlicer::SetPartsCount(int Count) {
    if (Count < 1)
        throw std::out_of_range("parts count " + std::to_string(Count));
    FPartsCount = Count;
    FPartSize = (FFileSize + Count - 1) / Count;
}

void TFileSlicer::CheckOutputIsNotSource() const {
    TFileNameList outputs = ::MakePartNames(FProjectFileName, FPartsCount);
    CheckNamesFitProject(FFileName, FProjectFileName, outputs);
    outputs.insert(outputs.begin(), FProjectFileName);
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

void TFileSlicer::MakePartNames() {
    FPartNames = ::MakePartNames(FProjectFileName, FPartsCount);
}

void TFileSlicer::WriteProjectFile() {
    ::WriteProjectFile(FProjectFileName, FFileName, FFileSize, FPartNames);
}

TRunResult TFileSlicer::SliceFile() {
    FCancel = false;
    if (FFileName.empty())
        return TRunResult::NotDone;
    CheckOutputIsNotSource();
    MakePartNames();

    TOutputGuard output(FPartNames);
    output.Add(FProjectFileName);
    WriteProjectFile();
    const std::int64_t copied = CopyParts();
    if (FCancel)
        return TRunResult::Cancelled;
    if (copied != FFileSize)
        throw EEngineError("Размер файла " + FFileName + " изменился во время разделения: " +
                           std::to_string(copied) + " байт вместо " + std::to_string(FFileSize));
    output.Keep();
    return TRunResult::Done;
}

std::int64_t TFileSlicer::CopyParts() {
    TBlockFile source = TBlockFile::OpenRead(FFileName);
    std::array<char, CopyBlockSize> buffer;
    std::int64_t total = 0;
    for (const TFileName& partName : FPartNames) {
        ProcessMessages();
        TBlockFile part = TBlockFile::Create(partName);
        std::int64_t written = 0;
        for (;;) {
            const auto wanted = static_cast<std::size_t>(
                std::min<std::int64_t>(FPartSize - written, CopyBlockSize));
            const std::size_t count = source.Read(buffer.data(), wanted);
            part.Write(buffer.data(), count);
            written += static_cast<std::int64_t>(count);
            total += static_cast<std::int64_t>(count);
            FProgress = ProgressPercent(total, FFileSize);
            if (FOnProgress)
                FOnProgress(*this);
            ProcessMessages();
            if (written == FPartSize || source.AtEnd() || FCancel)
                break;
        }
        part.Close();
        if (FCancel)
            break;
    }
    source.Close();
    return total;
}
