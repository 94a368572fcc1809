#include "RowJoin.h"

#include "Crc32c.h"
#include "Errors.h"
#include "RecoveryCode.h"
#include "RecoveryFile.h"
#include "Sha256.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// One pass over the rows: the files it reads, the coder, the parts' hashes.
class TRowPass {
public:
    TRowPass(TProjectDamage& Damage, TBlockFile& Joined)
        : FDamage(Damage)
        , FLayout(Damage.Set.Layout)
        , FMap(*Damage.Map)
        , FJoined(Joined)
        , FCode(FLayout.PartsCount, FLayout.RecoveryCount)
        , FCoder(FCode, static_cast<std::size_t>(FLayout.BlockSize))
        , FBlock(std::make_unique_for_overwrite<unsigned char[]>(
              static_cast<std::size_t>(FLayout.BlockSize)))
        , FFiles(static_cast<std::size_t>(FLayout.BlocksPerRow()))
        , FHashes(static_cast<std::size_t>(FLayout.PartsCount))
        , FRebuilt(static_cast<std::size_t>(FLayout.PartsCount), false) {
        for (std::unique_ptr<TSha256>& hash : FHashes)
            hash = std::make_unique<TSha256>();
    }

    void Row(std::int64_t Row);

    std::vector<std::string> Digests() {
        std::vector<std::string> digests;
        for (std::unique_ptr<TSha256>& hash : FHashes)
            digests.push_back(hash->Final());
        return digests;
    }
    std::vector<int> Rebuilt() const {
        std::vector<int> parts;
        for (int part = 0; part < FLayout.PartsCount; ++part)
            if (FRebuilt[part])
                parts.push_back(part);
        return parts;
    }

private:
    std::string Path(int File) const {
        return File < FLayout.PartsCount ? FDamage.Parts[File].Path
                                         : FDamage.Set.Paths[File - FLayout.PartsCount];
    }
    bool ReadChecked(std::int64_t Row, int File);
    void Deliver(std::int64_t Row, int Part, const unsigned char* Data);
    bool CodeRow(std::int64_t Row, const std::vector<int>& Wanted, bool PartsAdded);

    void BeyondRepair();

    TProjectDamage& FDamage;
    const TRecoveryLayout& FLayout;
    TDamageMap& FMap;
    TBlockFile& FJoined;
    TRecoveryCode FCode;
    TRowCoder FCoder;
    std::unique_ptr<unsigned char[]> FBlock;
    std::vector<std::optional<TBlockFile>> FFiles;
    std::vector<std::unique_ptr<TSha256>> FHashes;
    std::vector<bool> FRebuilt;
};

// Reads block File of Row into FBlock (zeros past the file's end) and checks it; false, the
// block marked bad, when it differs from its checksum or the file cannot be read.
bool TRowPass::ReadChecked(std::int64_t Row, int File) {
    const std::int64_t length = FLayout.RowLength(Row);
    const bool part = File < FLayout.PartsCount;
    const std::int64_t wanted = part ? FLayout.DataLength(File, Row) : length;
    const std::int64_t offset = part ? Row * FLayout.BlockSize : RecoveryBlockOffset(FLayout, Row);
    std::size_t got = 0;
    try {
        std::optional<TBlockFile>& file = FFiles[File];
        if (!file)
            file.emplace(TBlockFile::OpenRead(Path(File)));
        got = file->ReadAt(FBlock.get(), static_cast<std::size_t>(wanted), offset);
    } catch (const EInOutError& error) {
        FMap.SetState(File, TFileDamage::Unreadable, error.what());
        return false;
    }
    std::memset(FBlock.get() + got, 0, static_cast<std::size_t>(length) - got);
    if (Crc32c(FBlock.get(), static_cast<std::size_t>(length)) ==
        FDamage.Set.Checksums.At(Row, File))
        return true;
    FMap.MarkBad(Row, File);
    if (FMap.State(File) == TFileDamage::Sound)
        FMap.SetState(File, TFileDamage::Damaged);
    return false;
}

void TRowPass::Deliver(std::int64_t Row, int Part, const unsigned char* Data) {
    const std::int64_t length = FLayout.DataLength(Part, Row);
    FHashes[Part]->Update(Data, static_cast<std::size_t>(length));
    FJoined.WriteAt(reinterpret_cast<const char*>(Data), static_cast<std::size_t>(length),
                    FLayout.SourceOffset(Part, Row));
}

void TRowPass::Row(std::int64_t Row) {
    const int blocks = FLayout.BlocksPerRow();
    std::vector<bool> usable(blocks);
    std::vector<int> wanted;
    for (int file = 0; file < blocks; ++file) {
        usable[file] = !FMap.Bad(Row, file);
        if (file < FLayout.PartsCount && !usable[file])
            wanted.push_back(file);
    }
    // With blocks known lost, the parts' blocks feed the coder as they pass.
    bool planned = !wanted.empty() && FCoder.Plan(usable, wanted);
    if (planned)
        FCoder.BeginRow(static_cast<std::size_t>(FLayout.RowLength(Row)));
    const std::vector<int> sources = planned ? FCoder.Sources() : std::vector<int>{};
    bool partsAdded = true;
    for (int part = 0; part < FLayout.PartsCount; ++part) {
        if (!usable[part])
            continue;
        if (!ReadChecked(Row, part)) {
            wanted.push_back(part);
            partsAdded = false; // the plan changes: the row's sources are read again
            continue;
        }
        Deliver(Row, part, FBlock.get());
        if (planned && std::binary_search(sources.begin(), sources.end(), part))
            FCoder.AddSource(part, FBlock.get());
    }
    if (wanted.empty())
        return;
    std::sort(wanted.begin(), wanted.end());
    while (!CodeRow(Row, wanted, planned && partsAdded))
        partsAdded = false;
    const auto length = static_cast<std::size_t>(FLayout.RowLength(Row));
    for (std::size_t n = 0; n < wanted.size(); ++n) {
        if (Crc32c(FCoder.Output(n), length) != FDamage.Set.Checksums.At(Row, wanted[n]))
            throw EEngineError("Данные восстановления: восстановленный блок не совпадает "
                               "со своей контрольной суммой");
        Deliver(Row, wanted[n], FCoder.Output(n));
        FRebuilt[wanted[n]] = true;
    }
}

// Codes the Wanted parts of Row. PartsAdded: the plan stands and its part sources were added
// as they passed; only the recovery sources are read. False when a source turned out bad (the
// row is planned again); raises when too few blocks are left.
bool TRowPass::CodeRow(std::int64_t Row, const std::vector<int>& Wanted, bool PartsAdded) {
    if (!PartsAdded) {
        std::vector<bool> usable(FLayout.BlocksPerRow());
        for (int file = 0; file < FLayout.BlocksPerRow(); ++file)
            usable[file] = !FMap.Bad(Row, file);
        if (!FCoder.Plan(usable, Wanted))
            BeyondRepair();
        FCoder.BeginRow(static_cast<std::size_t>(FLayout.RowLength(Row)));
    }
    for (const int source : std::vector<int>(FCoder.Sources())) {
        if (PartsAdded && source < FLayout.PartsCount)
            continue;
        if (!ReadChecked(Row, source))
            return false;
        FCoder.AddSource(source, FBlock.get());
    }
    return true;
}

// Raises the reason the project cannot be repaired, naming every damaged file: the rest of
// the files is mapped first.
void TRowPass::BeyondRepair() {
    TFileNameList paths;
    for (const TPartLocation& part : FDamage.Parts)
        paths.push_back(part.Path);
    if (std::optional<TDamageMap> whole = MapDamage(FDamage.Set, paths))
        FMap = std::move(*whole);
    throw EEngineError(BeyondRepairReason(FDamage));
}

} // namespace

bool JoinRows(TProjectDamage& Damage, TBlockFile& Joined, std::vector<std::string>& Digests,
              std::vector<int>& Rebuilt, const TRecoveryProgress& OnProgress) {
    const TRecoveryLayout& layout = Damage.Set.Layout;
    TRowPass pass(Damage, Joined);
    for (std::int64_t row = 0; row < layout.RowCount; ++row) {
        pass.Row(row);
        const std::int64_t done =
            std::min(layout.SourceSize, (row + 1) * layout.BlockSize * layout.PartsCount);
        if (OnProgress && !OnProgress(done, layout.SourceSize))
            return false;
    }
    Digests = pass.Digests();
    Rebuilt = pass.Rebuilt();
    return true;
}
