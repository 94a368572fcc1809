#include "ProjectCheck.h"

#include "CopyBlock.h"
#include "Errors.h"
#include "FSUtils.h"
#include "FileService.h"
#include "Sha256.h"

#include <algorithm>
#include <memory>

namespace {

// The check reads in larger blocks than the copy loops: nothing is written between them.
constexpr std::size_t CheckBlockSize = 1 << 20;

// Reads the bytes left to check and reports progress over all of them.
class TPartReader {
public:
    TPartReader(std::int64_t TotalBytes, const TCheckProgress& OnProgress,
                const std::atomic<bool>& Stop)
        : FTotal(TotalBytes)
        , FOnProgress(OnProgress)
        , FStop(Stop)
        , FBuffer(std::make_unique<char[]>(CheckBlockSize)) {}

    // The digest of the file Path; false when Stop was set before its end.
    bool Digest(const std::string& Path, std::string& Digest) {
        TBlockFile file = TBlockFile::OpenRead(Path);
        FHash.Reset();
        while (const std::size_t n = file.Read(FBuffer.get(), CheckBlockSize)) {
            FHash.Update(FBuffer.get(), n);
            FDone += static_cast<std::int64_t>(n);
            if (FOnProgress)
                FOnProgress(ProgressPercent(std::min(FDone, FTotal), FTotal));
            if (FStop.load())
                return false;
        }
        file.Close();
        Digest = FHash.Final();
        return true;
    }

private:
    const std::int64_t FTotal;
    const TCheckProgress& FOnProgress;
    const std::atomic<bool>& FStop;
    std::unique_ptr<char[]> FBuffer;
    TSha256 FHash;
    std::int64_t FDone = 0;
};

std::int64_t TotalSize(const TFileNameList& PartNames) {
    std::int64_t total = 0;
    for (const std::string& part : PartNames)
        if (FileExists(part))
            total += std::max<std::int64_t>(FileSizeByName(part), 0);
    return total;
}

} // namespace

bool TProjectCheck::AllSound() const {
    return !Stopped && Count(TPartState::Sound) == static_cast<int>(Parts.size());
}

int TProjectCheck::Count(TPartState State) const {
    return static_cast<int>(
        std::count_if(Parts.begin(), Parts.end(),
                      [State](const TPartCheck& Part) { return Part.State == State; }));
}

TProjectCheck CheckProject(const std::string& ProjectFileName, const TFileNameList& PartNames,
                           const TCheckProgress& OnProgress, const std::atomic<bool>& Stop) {
    TProjectCheck check;
    check.Checksums = ReadChecksumFile(ChecksumFileName(ProjectFileName), PartNames);
    const bool compare = check.Checksums.State == TChecksumState::Present;
    TPartReader reader(compare ? TotalSize(PartNames) : 0, OnProgress, Stop);
    for (std::size_t i = 0; i < PartNames.size(); ++i) {
        TPartCheck part;
        if (!FileExists(PartNames[i])) {
            part.State = TPartState::Missing;
        } else if (!compare) {
            part.State = TPartState::Sound;
        } else {
            std::string digest;
            try {
                if (Stop.load() || !reader.Digest(PartNames[i], digest)) {
                    check.Stopped = true;
                    check.Parts.clear();
                    return check;
                }
                part.State =
                    digest == check.Checksums.Digests[i] ? TPartState::Sound : TPartState::Damaged;
            } catch (const EInOutError& error) {
                part.State = TPartState::Unreadable;
                part.Reason = error.what();
            }
        }
        check.Parts.push_back(part);
    }
    if (compare && OnProgress)
        OnProgress(100);
    return check;
}
