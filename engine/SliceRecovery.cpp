#include "SliceRecovery.h"

#include "Errors.h"
#include "RecoveryWriter.h"
#include "RunMessages.h"

#include <memory>

bool WriteRecoveryFiles(TBlockFile& Source, const TRecoveryLayout& Layout,
                        const std::vector<TBlockFile*>& Recovery, std::vector<std::string>& Digests,
                        TLaneProgress& Progress) {
    TRecoveryWriter writer(Layout, Recovery);
    const auto block =
        std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(Layout.BlockSize));
    for (std::int64_t row = 0; row < Layout.RowCount; ++row)
        for (int part = 0; part < Layout.PartsCount; ++part) {
            const auto length = static_cast<std::size_t>(Layout.DataLength(part, row));
            if (Source.ReadAt(block.get(), length, Layout.SourceOffset(part, row)) != length)
                throw SourceChangedError(Source.Path());
            writer.AddBlock(block.get());
            if (!Progress.Advance(static_cast<std::int64_t>(length)))
                return false;
        }
    writer.Finish();
    for (TBlockFile* file : Recovery)
        file->WritesDone();
    Digests = writer.Digests();
    return true;
}
