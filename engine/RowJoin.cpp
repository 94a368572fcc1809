#include "RowJoin.h"

#include "Crc32c.h"
#include "Errors.h"
#include "HashLanes.h"
#include "PartLanes.h"
#include "RecoveryCode.h"
#include "RecoveryFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// One pass over the rows: the files it reads and the coder.
class TRowPass {
public:
    TRowPass(TProjectDamage& Damage, TRowSink& Sink)
        : FDamage(Damage)
        , FLayout(Damage.Set.Layout)
        , FMap(*Damage.Map)
        , FSink(Sink)
        , FCode(FLayout.PartsCount, FLayout.RecoveryCount)
        , FCoder(FCode, static_cast<std::size_t>(FLayout.BlockSize))
        , FBlock(std::make_unique_for_overwrite<unsigned char[]>(
              static_cast<std::size_t>(FLayout.BlockSize)))
        , FFiles(static_cast<std::size_t>(FLayout.BlocksPerRow()))
        , FRebuilt(static_cast<std::size_t>(FLayout.BlocksPerRow()), false) {}

    void Row(std::int64_t Row);

    std::vector<int> Rebuilt() const {
        std::vector<int> files;
        for (int file = 0; file < FLayout.BlocksPerRow(); ++file)
            if (FRebuilt[file])
                files.push_back(file);
        return files;
    }

private:
    std::string Path(int File) const {
        return File < FLayout.PartsCount ? FDamage.Parts[File].Path
                                         : FDamage.Set.Paths[File - FLayout.PartsCount];
    }
    std::vector<bool> Usable(std::int64_t Row) const;
    std::vector<int> Wanted(std::int64_t Row, const std::vector<bool>& Delivered) const;
    bool ReadChecked(std::int64_t Row, int File);
    bool CodeRow(std::int64_t Row, const std::vector<int>& Wanted, bool SourcesAdded);

    void BeyondRepair();

    TProjectDamage& FDamage;
    const TRecoveryLayout& FLayout;
    TDamageMap& FMap;
    TRowSink& FSink;
    TRecoveryCode FCode;
    TRowCoder FCoder;
    std::unique_ptr<unsigned char[]> FBlock;
    std::vector<std::optional<TBlockFile>> FFiles;
    std::vector<bool> FRebuilt;
};

std::vector<bool> TRowPass::Usable(std::int64_t Row) const {
    std::vector<bool> usable(static_cast<std::size_t>(FLayout.BlocksPerRow()));
    for (int file = 0; file < FLayout.BlocksPerRow(); ++file)
        usable[file] = !FMap.Bad(Row, file);
    return usable;
}

// The blocks of Row to rebuild, in ascending order: each bad one the sink wants, unless it was
// delivered already (read sound, then found bad when read again).
std::vector<int> TRowPass::Wanted(std::int64_t Row, const std::vector<bool>& Delivered) const {
    std::vector<int> wanted;
    for (int file = 0; file < FLayout.BlocksPerRow(); ++file)
        if (FMap.Bad(Row, file) && FSink.Wants(file) && !Delivered[file])
            wanted.push_back(file);
    return wanted;
}

// Reads block File of Row into FBlock (zeros past the file's end) and checks it; false, the
// block marked bad and the sink told, when it differs from its checksum or the file cannot be
// read.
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
        FSink.Damaged(Row, File);
        return false;
    }
    std::memset(FBlock.get() + got, 0, static_cast<std::size_t>(length) - got);
    if (Crc32c(FBlock.get(), static_cast<std::size_t>(length)) ==
        FDamage.Set.Checksums.At(Row, File))
        return true;
    FMap.MarkBad(Row, File);
    FSink.Damaged(Row, File);
    return false;
}

void TRowPass::Row(std::int64_t Row) {
    // With blocks known lost, the checked blocks feed the coder as they pass.
    std::vector<bool> delivered(static_cast<std::size_t>(FLayout.BlocksPerRow()), false);
    std::vector<int> wanted = Wanted(Row, delivered);
    const bool planned = !wanted.empty() && FCoder.Plan(Usable(Row), wanted);
    if (planned)
        FCoder.BeginRow(static_cast<std::size_t>(FLayout.RowLength(Row)));
    const std::vector<int> sources = planned ? FCoder.Sources() : std::vector<int>{};
    bool sourcesAdded = planned;
    for (int file = 0; file < FLayout.BlocksPerRow(); ++file) {
        if (!FSink.Checks(file) || FMap.Bad(Row, file))
            continue;
        if (!ReadChecked(Row, file)) {
            sourcesAdded = false; // the plan changes: the row's sources are read again
            continue;
        }
        if (FSink.Wants(file)) {
            FSink.Deliver(Row, file, FBlock.get());
            delivered[file] = true;
        }
        if (planned && std::binary_search(sources.begin(), sources.end(), file))
            FCoder.AddSource(file, FBlock.get());
    }
    wanted = Wanted(Row, delivered);
    if (wanted.empty())
        return;
    while (!CodeRow(Row, wanted, sourcesAdded)) {
        sourcesAdded = false;
        wanted = Wanted(Row, delivered);
        if (wanted.empty())
            return;
    }
    const auto length = static_cast<std::size_t>(FLayout.RowLength(Row));
    for (std::size_t n = 0; n < wanted.size(); ++n) {
        if (Crc32c(FCoder.Output(n), length) != FDamage.Set.Checksums.At(Row, wanted[n]))
            throw EEngineError("Данные восстановления: восстановленный блок не совпадает "
                               "со своей контрольной суммой");
        FSink.Deliver(Row, wanted[n], FCoder.Output(n));
        FRebuilt[wanted[n]] = true;
    }
}

// Codes the Wanted blocks of Row. SourcesAdded: the plan stands and the sources the pass checks
// were added as they passed; only the others are read. False when a source turned out bad (the
// row is planned again); raises when too few blocks are left.
bool TRowPass::CodeRow(std::int64_t Row, const std::vector<int>& Wanted, bool SourcesAdded) {
    if (!SourcesAdded) {
        if (!FCoder.Plan(Usable(Row), Wanted))
            BeyondRepair();
        FCoder.BeginRow(static_cast<std::size_t>(FLayout.RowLength(Row)));
    }
    for (const int source : std::vector<int>(FCoder.Sources())) {
        if (SourcesAdded && FSink.Checks(source))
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

// A join's parts: each written at its place in the joined file and hashed on the lanes.
class TJoinSink final : public TRowSink {
public:
    TJoinSink(const TRecoveryLayout& Layout, TBlockFile& Joined)
        : FLayout(Layout)
        , FJoined(Joined)
        , FHashes(Layout.PartsCount, static_cast<std::size_t>(Layout.BlockSize), LaneCount()) {}

    bool Checks(int File) const override { return File < FLayout.PartsCount; }
    bool Wants(int File) const override { return File < FLayout.PartsCount; }
    void Deliver(std::int64_t Row, int Part, const unsigned char* Data) override {
        const std::int64_t length = FLayout.DataLength(Part, Row);
        FHashes.Update(Part, Data, static_cast<std::size_t>(length));
        FJoined.WriteAt(reinterpret_cast<const char*>(Data), static_cast<std::size_t>(length),
                        FLayout.SourceOffset(Part, Row));
    }
    void Damaged(std::int64_t, int) override {}

    std::vector<std::string> Digests() { return FHashes.Finish(); }

private:
    const TRecoveryLayout& FLayout;
    TBlockFile& FJoined;
    THashLanes FHashes;
};

} // namespace

bool PassRows(TProjectDamage& Damage, TRowSink& Sink, std::vector<int>& Rebuilt,
              const TRecoveryProgress& OnProgress) {
    const TRecoveryLayout& layout = Damage.Set.Layout;
    TRowPass pass(Damage, Sink);
    for (std::int64_t row = 0; row < layout.RowCount; ++row) {
        pass.Row(row);
        const std::int64_t done =
            std::min(layout.SourceSize, (row + 1) * layout.BlockSize * layout.PartsCount);
        if (OnProgress && !OnProgress(done, layout.SourceSize))
            return false;
    }
    Rebuilt = pass.Rebuilt();
    return true;
}

bool JoinRows(TProjectDamage& Damage, TBlockFile& Joined, std::vector<std::string>& Digests,
              std::vector<int>& Rebuilt, const TRecoveryProgress& OnProgress) {
    TJoinSink sink(Damage.Set.Layout, Joined);
    if (!PassRows(Damage, sink, Rebuilt, OnProgress))
        return false;
    Digests = sink.Digests();
    return true;
}
