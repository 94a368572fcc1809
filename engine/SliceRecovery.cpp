#include "SliceRecovery.h"

#include "Errors.h"
#include "HashLanes.h"
#include "PartLanes.h"
#include "RecoveryWriter.h"
#include "RunMessages.h"

#include <memory>

bool SliceRows(TBlockFile& Source, const TRecoveryLayout& Layout,
               const std::vector<TBlockFile*>& Parts, const std::vector<TBlockFile*>& Recovery,
               std::vector<std::string>& Digests,
               const std::function<bool(std::int64_t Done)>& OnProgress, std::stop_token Stop) {
    const auto blockSize = static_cast<std::size_t>(Layout.BlockSize);
    THashLanes hashes(Layout.BlocksPerRow(), blockSize, LaneCount());
    TRecoveryWriter writer(Layout, Recovery, &hashes, Layout.PartsCount);
    std::int64_t done = 0;
    std::int64_t told = 0;
    for (std::int64_t row = 0; row < Layout.RowCount; ++row)
        for (int part = 0; part < Layout.PartsCount; ++part) {
            const auto length = static_cast<std::size_t>(Layout.DataLength(part, row));
            std::unique_ptr<unsigned char[]> block = hashes.Take(part);
            if (Source.ReadAt(block.get(), length, Layout.SourceOffset(part, row)) != length)
                throw SourceChangedError(Source.Path());
            Parts[part]->WriteDirect(reinterpret_cast<const char*>(block.get()), length);
            writer.AddBlock(block.get()); // zeros the rest of the row: past what is hashed
            hashes.Give(part, std::move(block), length);
            done += static_cast<std::int64_t>(length);
            if (Stop.stop_requested())
                return false;
            if (OnProgress && done - told >= LaneProgressStep) {
                told = done;
                if (!OnProgress(done))
                    return false;
            }
        }
    writer.Finish();
    for (TBlockFile* file : Parts)
        file->WritesDone();
    for (TBlockFile* file : Recovery)
        file->WritesDone();
    Digests = hashes.Finish();
    return !OnProgress || OnProgress(done);
}

void WriteSlicedRows(const std::string& SourcePath, const TRecoveryLayout& Layout,
                     const std::vector<TBlockFile*>& Parts,
                     const std::vector<TBlockFile*>& Recovery) {
    TBlockFile source = TBlockFile::OpenRead(SourcePath);
    std::vector<std::string> digests;
    SliceRows(source, Layout, Parts, Recovery, digests);
}
