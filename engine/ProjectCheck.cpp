#include "ProjectCheck.h"

#include "BlockFile.h"
#include "Errors.h"
#include "FSUtils.h"
#include "ProgressPercent.h"
#include "Sha256.h"

#include <algorithm>
#include <memory>
#include <optional>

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
        if (FStop.load())
            return false;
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

// The state of the present part Path against its Digest; nothing when stopped.
std::optional<TPartCheck> CheckPart(TPartReader& Reader, const std::string& Path,
                                    const std::string& Digest) {
    try {
        std::string digest;
        if (!Reader.Digest(Path, digest))
            return std::nullopt;
        return TPartCheck{digest == Digest ? TPartState::Sound : TPartState::Damaged, {}};
    } catch (const EInOutError& error) {
        return TPartCheck{TPartState::Unreadable, error.what()};
    }
}

std::int64_t TotalSize(const TFileNameList& PartNames) {
    std::int64_t total = 0;
    for (const std::string& part : PartNames)
        if (FileExists(part))
            total += std::max<std::int64_t>(FileSizeByName(part), 0);
    return total;
}

} // namespace

bool TProjectCheck::Uncheckable() const {
    return Checksums.State == TChecksumState::Unreadable ||
           Checksums.State == TChecksumState::Malformed;
}

bool TProjectCheck::AllSound() const {
    return !Stopped && !Uncheckable() && Count(TPartState::Sound) == static_cast<int>(Parts.size());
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
        if (!FileExists(PartNames[i]))
            check.Parts.push_back({TPartState::Missing, {}});
        else if (!compare)
            check.Parts.push_back({TPartState::Sound, {}});
        else if (const auto part = CheckPart(reader, PartNames[i], check.Checksums.Digests[i]))
            check.Parts.push_back(*part);
        else
            return {check.Checksums, {}, true};
    }
    if (compare && OnProgress)
        OnProgress(100);
    return check;
}
