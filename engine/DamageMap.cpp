/*
 * Keeps one usable-or-not flag per block, stored row by row, beside a state and a reason per file,
 * and fills them from what is on disk. MapDamage takes the parts and then the recovery files
 * through one shared buffer, MapRecoveryFiles the latter alone; files worth reading go to MapFile,
 * which feeds their bytes to a checker tied to the map. The repair questions are answered
 * afterwards from the flags of each row. SetState overwrites what MarkBad left in a file's state,
 * so it has to come before the file's blocks are checked.
 */
#include "DamageMap.h"
#include "BlockChecker.h"
#include "Errors.h"

#include <algorithm>
#include <memory>

TDamageMap::TDamageMap(const TRecoveryLayout& Layout)
    : FLayout(Layout)
    , FBad(static_cast<std::size_t>(Layout.RowCount) * Layout.BlocksPerRow(), 0)
    , FStates(Layout.BlocksPerRow(), TFileDamage::Sound)
    , FReasons(Layout.BlocksPerRow()) {}

void TDamageMap::MarkBad(std::int64_t Row, int Block) {
    FBad[static_cast<std::size_t>(Row) * FLayout.BlocksPerRow() + Block] = 1;
    // Only Sound gives way: a WrongSize file with a bad block stays WrongSize.
    if (FStates[Block] == TFileDamage::Sound)
        FStates[Block] = TFileDamage::Damaged;
}

void TDamageMap::SetState(int File, TFileDamage State, const std::string& Reason) {
    FStates[File] = State;
    FReasons[File] = Reason;
    // A file set to Damaged here loses its block in every row, while one that MarkBad turned
    // Damaged loses just the marked blocks. Flags are never cleared, so a later Sound brings no
    // block back.
    if (State != TFileDamage::Sound && State != TFileDamage::WrongSize)
        for (std::int64_t row = 0; row < FLayout.RowCount; ++row)
            FBad[static_cast<std::size_t>(row) * FLayout.BlocksPerRow() + File] = 1;
}

bool TDamageMap::Bad(std::int64_t Row, int Block) const {
    return FBad[static_cast<std::size_t>(Row) * FLayout.BlocksPerRow() + Block] != 0;
}

int TDamageMap::BadInRow(std::int64_t Row) const {
    const auto first = FBad.begin() + static_cast<std::ptrdiff_t>(Row) * FLayout.BlocksPerRow();
    // Counts entries equal to 1, so FBad must hold nothing but 0 and 1.
    return static_cast<int>(std::count(first, first + FLayout.BlocksPerRow(), 1));
}

bool TDamageMap::RowRepairable(std::int64_t Row) const {
    // With 5 parts and 2 recovery files a row has 7 blocks: 2 bad ones can be rebuilt, 3 cannot.
    return BadInRow(Row) <= FLayout.RecoveryCount;
}

std::int64_t TDamageMap::BadBlocks(int File) const {
    std::int64_t count = 0;
    for (std::int64_t row = 0; row < FLayout.RowCount; ++row)
        count += Bad(row, File) ? 1 : 0;
    return count;
}

bool TDamageMap::AllSound() const {
    return std::all_of(FStates.begin(), FStates.end(),
                       [](TFileDamage State) { return State == TFileDamage::Sound; });
}

// The file's own count of bad blocks does not matter: it may be bad in every row, as long as no
// such row exceeds the limit.
bool TDamageMap::CanRebuild(int File) const {
    for (std::int64_t row = 0; row < FLayout.RowCount; ++row)
        if (Bad(row, File) && !RowRepairable(row))
            return false;
    return true;
}

bool TDamageMap::Repairable() const {
    for (int file = 0; file < FLayout.BlocksPerRow(); ++file)
        if (FStates[file] != TFileDamage::Sound && !CanRebuild(file))
            return false;
    return true;
}

int TDamageMap::RecoveryFilesNeeded() const {
    // Rows are rebuilt independently, so the worst one decides: rows with 1, 3 and 0 bad blocks
    // give 3, not 4.
    int most = 0;
    for (std::int64_t row = 0; row < FLayout.RowCount; ++row)
        most = std::max(most, BadInRow(row));
    return most;
}

namespace {

// Counts the bytes a pass has got through and tells OnProgress.
class TPassProgress {
public:
    TPassProgress(const TRecoveryProgress& OnProgress, std::int64_t Total)
        : FOnProgress(OnProgress)
        , FTotal(Total) {}
    // False once OnProgress asked to stop.
    bool Advance(std::int64_t Bytes) {
        FDone += Bytes;
        return !FOnProgress || FOnProgress(FDone, FTotal);
    }

private:
    // A reference, so the callback must outlive the pass; an empty one never stops it.
    const TRecoveryProgress& FOnProgress;
    std::int64_t FTotal;
    std::int64_t FDone = 0;
};

// Reads file File once, front to back, into Map; false when stopped.
bool MapFile(TDamageMap& Map, const TRecoverySet& Set, int File, const std::string& Path,
             char* Buffer, TPassProgress& Progress) {
    const TRecoveryLayout& layout = Map.Layout();
    const bool part = File < layout.PartsCount;
    if (!FileExists(Path)) {
        Map.SetState(File, TFileDamage::Missing, Path + ": " + SystemErrorText(ENOENT));
        return Progress.Advance(layout.PartSize);
    }
    TBlockChecker checker(Set.Checksums, Map, File);
    std::int64_t done = 0;
    try {
        TBlockFile file = TBlockFile::OpenRead(Path);
        const std::int64_t size = part ? layout.PartLength(File) : RecoveryFileSize(layout);
        // Set before the first read, so that a MarkBad during the reading can still turn Sound
        // into Damaged.
        Map.SetState(File, file.Stamp().Size == size ? TFileDamage::Sound : TFileDamage::WrongSize);
        std::int64_t skip = part ? 0 : static_cast<std::int64_t>(RecoveryHeaderSize);
        while (done < layout.PartSize) {
            // The header shares the first read with the data behind it. If BlockSize were 1000,
            // PartSize 1500 and the header 100, the reads would be 1000 (900 of data) and then
            // 600, making 1500 of data.
            const auto want = static_cast<std::size_t>(
                std::min<std::int64_t>(layout.BlockSize, layout.PartSize - done + skip));
            const std::size_t got = file.ReadDirect(Buffer, want);
            if (got == 0)
                break;
            // A read shorter than the header leaves the remainder in skip for the next read.
            const auto header = static_cast<std::size_t>(std::min<std::int64_t>(skip, got));
            checker.Add(Buffer + header, got - header);
            skip -= static_cast<std::int64_t>(header);
            done += static_cast<std::int64_t>(got - header);
            if (!Progress.Advance(static_cast<std::int64_t>(got - header)))
                return false;
        }
        checker.End();
    } catch (const EInOutError& error) {
        // A failure midway also gives up the blocks already read, since Unreadable marks the whole
        // file.
        Map.SetState(File, TFileDamage::Unreadable, error.what());
    }
    // Adds what the loop did not reach after a short file or a failure, so every file counts for
    // exactly PartSize.
    return Progress.Advance(layout.PartSize - std::min(done, layout.PartSize));
}

} // namespace

namespace {

// Maps every recovery file of Set into Map; false when stopped.
bool MapRecovery(TDamageMap& Map, const TRecoverySet& Set, char* Buffer, TPassProgress& Progress) {
    const TRecoveryLayout& layout = Set.Layout;
    for (int n = 0; n < layout.RecoveryCount; ++n) {
        const int file = layout.PartsCount + n;
        if (Set.Usable(n)) {
            if (!MapFile(Map, Set, file, Set.Paths[n], Buffer, Progress))
                return false;
            continue;
        }
        // Either state marks all the file's blocks, so its contents need no reading.
        Map.SetState(file, FileExists(Set.Paths[n]) ? TFileDamage::Damaged : TFileDamage::Missing,
                     Set.Faults[n]);
        if (!Progress.Advance(layout.PartSize))
            return false;
    }
    return true;
}

} // namespace

std::optional<TDamageMap> MapDamage(const TRecoverySet& Set, const TFileNameList& PartPaths,
                                    const TRecoveryProgress& OnProgress) {
    const TRecoveryLayout& layout = Set.Layout;
    TDamageMap map(layout);
    TPassProgress progress(OnProgress, layout.BlocksPerRow() * layout.PartSize);
    const auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(layout.BlockSize));
    for (int part = 0; part < layout.PartsCount; ++part)
        if (!MapFile(map, Set, part, PartPaths[part], buffer.get(), progress))
            return std::nullopt;
    if (!MapRecovery(map, Set, buffer.get(), progress))
        return std::nullopt;
    return map;
}

std::optional<TDamageMap> MapRecoveryFiles(const TRecoverySet& Set,
                                           const TRecoveryProgress& OnProgress) {
    // The parts' flags stay clear, so no row can exceed RecoveryCount and Repairable says nothing
    // about the parts.
    TDamageMap map(Set.Layout);
    TPassProgress progress(OnProgress, Set.Layout.RecoveryCount * Set.Layout.PartSize);
    const auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(Set.Layout.BlockSize));
    if (!MapRecovery(map, Set, buffer.get(), progress))
        return std::nullopt;
    return map;
}
