/*
 * Rebuilds files one row at a time: the damage map says which blocks of the row are usable, the
 * row coder picks the sources it needs, the reader supplies them and TTargets sends each finished
 * block to its file. Within a row, usable blocks are handled first, because the coder's outputs
 * are taken only after the last source has been added. Writers and hashes carry running state from
 * row to row, so rows must be delivered in ascending order, and Finish must come before Digests.
 */
#include "RecoveryRebuild.h"
#include "Crc32c.h"
#include "Errors.h"
#include "RecoveryCode.h"
#include "RecoveryFile.h"
#include "RowBlockReader.h"
#include "Sha256.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// Where the blocks of one row go: a part gets its own bytes, a recovery file its whole row.
class TTargets {
public:
    TTargets(const TRecoverySet& Set, const std::vector<TBlockFile*>& Targets)
        : FLayout(Set.Layout)
        , FChecksums(Set.Checksums)
        , FTargets(Targets)
        , FWriters(Targets.size())
        , FHashes(Targets.size()) {
        for (int n = 0; n < FLayout.RecoveryCount; ++n)
            if (FTargets[FLayout.PartsCount + n])
                FWriters[FLayout.PartsCount + n].emplace(*FTargets[FLayout.PartsCount + n], FLayout,
                                                         n + 1);
        for (int part = 0; part < FLayout.PartsCount; ++part)
            if (FTargets[part])
                FHashes[part] = std::make_unique<TSha256>();
    }

    // Callers ask this before Write: a file without a target has neither writer nor hash, so Write
    // would dereference null.
    bool Wanted(int File) const { return FTargets[File] != nullptr; }

    void Write(std::int64_t Row, int File, const unsigned char* Block) {
        if (FWriters[File])
            FWriters[File]->WriteRow(Block);
        else {
            // Blocks are coded at the full row length, but a part's file and its hash take only
            // the bytes that belong to the part, without the padding.
            const auto length = static_cast<std::size_t>(FLayout.DataLength(File, Row));
            FHashes[File]->Update(Block, length);
            FTargets[File]->WriteDirect(reinterpret_cast<const char*>(Block), length);
        }
    }

    void Finish() {
        for (std::optional<TRecoveryFileWriter>& writer : FWriters)
            if (writer)
                writer->Finish(FChecksums);
    }

    // What was written to each target, once finished.
    std::vector<std::string> Digests() const {
        std::vector<std::string> digests(FTargets.size());
        for (std::size_t file = 0; file < FTargets.size(); ++file)
            if (FWriters[file])
                digests[file] = FWriters[file]->Digest();
            else if (FHashes[file])
                digests[file] = FHashes[file]->Final();
        return digests;
    }

private:
    // These three are references, so the set and the target list must outlive this object.
    const TRecoveryLayout& FLayout;
    const TBlockChecksums& FChecksums;
    const std::vector<TBlockFile*>& FTargets;
    // Both vectors are indexed by file number and complement each other: a written recovery file
    // has a writer, a written part has a hash, and the other slot stays empty.
    std::vector<std::optional<TRecoveryFileWriter>> FWriters;
    std::vector<std::unique_ptr<TSha256>> FHashes;
};

// Looks at every target before the first write, so a hopeless case is refused while the outputs
// are still untouched.
void CheckRebuildable(const TDamageMap& Map, const std::vector<TBlockFile*>& Targets) {
    for (int file = 0; file < Map.Layout().BlocksPerRow(); ++file)
        if (Targets[file] && !Map.CanRebuild(file))
            throw EEngineError("Данных восстановления не хватает: нужно файлов восстановления: " +
                               std::to_string(Map.RecoveryFilesNeeded()) + ", а их " +
                               std::to_string(Map.Layout().RecoveryCount));
}

} // namespace

bool RebuildFiles(const TRecoverySet& Set, const TDamageMap& Map, const TFileNameList& PartPaths,
                  const std::vector<TBlockFile*>& Targets, const TRecoveryProgress& OnProgress,
                  std::vector<std::string>* Digests) {
    const TRecoveryLayout& layout = Set.Layout;
    const int blocks = layout.BlocksPerRow();
    // Must precede CheckRebuildable, which indexes Targets by file number without a bounds check
    // of its own.
    if (static_cast<int>(Targets.size()) != blocks ||
        static_cast<int>(PartPaths.size()) != layout.PartsCount)
        throw EEngineError("Данные восстановления: неверное число файлов");
    CheckRebuildable(Map, Targets);
    const TRecoveryCode code(layout.PartsCount, layout.RecoveryCount);
    TRowCoder coder(code, static_cast<std::size_t>(layout.BlockSize));
    TRowBlockReader reader(layout, PartPaths, Set.Paths);
    TTargets targets(Set, Targets);
    const auto block =
        std::make_unique<unsigned char[]>(static_cast<std::size_t>(layout.BlockSize));
    for (std::int64_t row = 0; row < layout.RowCount; ++row) {
        std::vector<bool> usable(blocks);
        // The order here is the order of the coder's outputs: if files 1 and 4 are wanted,
        // Output(0) is file 1's block and Output(1) file 4's.
        std::vector<int> wanted;
        for (int file = 0; file < blocks; ++file) {
            usable[file] = !Map.Bad(row, file);
            if (targets.Wanted(file) && !usable[file])
                wanted.push_back(file);
        }
        if (!coder.Plan(usable, wanted))
            throw EEngineError("Данные восстановления: строку не восстановить");
        coder.BeginRow(static_cast<std::size_t>(layout.RowLength(row)));
        // Every usable block of a target is copied; the sources are only read when needed.
        for (int file = 0; file < blocks; ++file) {
            // When nothing is wanted in the row, no block counts as a source and the targets'
            // blocks are simply copied.
            const bool source = !wanted.empty() &&
                                std::find(coder.Sources().begin(), coder.Sources().end(), file) !=
                                    coder.Sources().end();
            if (!source && !(usable[file] && targets.Wanted(file)))
                continue;
            // A block that is both a source and a target's own content is read once and used for
            // both.
            reader.Read(row, file, block.get());
            if (source)
                coder.AddSource(file, block.get());
            if (targets.Wanted(file))
                targets.Write(row, file, block.get());
        }
        for (std::size_t n = 0; n < wanted.size(); ++n) {
            const auto length = static_cast<std::size_t>(layout.RowLength(row));
            // The checksum covers the whole row length, padding included, and is compared before
            // the block reaches its target.
            if (Crc32c(coder.Output(n), length) != Set.Checksums.At(row, wanted[n]))
                throw EEngineError("Данные восстановления: восстановленный блок не совпадает "
                                   "со своей контрольной суммой");
            targets.Write(row, wanted[n], coder.Output(n));
        }
        // The last row may be short, hence the minimum: with PartSize 2500 and BlockSize 1000 the
        // reports are 1000, 2000 and 2500. A stop is honoured even after the last row, and then
        // the tables are not written.
        if (OnProgress &&
            !OnProgress(std::min(layout.PartSize, (row + 1) * layout.BlockSize), layout.PartSize))
            return false;
    }
    targets.Finish();
    if (Digests)
        *Digests = targets.Digests();
    return true;
}
