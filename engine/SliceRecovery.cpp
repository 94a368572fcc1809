#include "SliceRecovery.h"

#include "Errors.h"
#include "ReadAt.h"
#include "RecoveryWriter.h"
#include "RunMessages.h"
#include "Sha256.h"

#include <memory>

bool SliceRowsWithRecovery(TBlockFile& Source, const TRecoveryLayout& Layout,
                           const std::vector<TBlockFile*>& Parts,
                           const std::vector<TBlockFile*>& Recovery,
                           std::vector<std::string>& Digests, const TRecoveryProgress& OnProgress) {
    const std::string& path = Source.Path();
    TRecoveryWriter writer(Layout, Recovery);
    std::vector<std::unique_ptr<TSha256>> hashes;
    for (int part = 0; part < Layout.PartsCount; ++part)
        hashes.push_back(std::make_unique<TSha256>());
    const auto block =
        std::make_unique<unsigned char[]>(static_cast<std::size_t>(Layout.BlockSize));
    std::int64_t done = 0;
    for (std::int64_t row = 0; row < Layout.RowCount; ++row)
        for (int part = 0; part < Layout.PartsCount; ++part) {
            const auto length = static_cast<std::size_t>(Layout.DataLength(part, row));
            if (ReadAt(Source.Handle(), block.get(), length, Layout.SourceOffset(part, row),
                       path) != length)
                throw SourceChangedError(path);
            hashes[part]->Update(block.get(), length);
            Parts[part]->WriteDirect(reinterpret_cast<const char*>(block.get()), length);
            writer.AddBlock(block.get());
            done += static_cast<std::int64_t>(length);
            if (OnProgress && !OnProgress(done, Layout.SourceSize))
                return false;
        }
    // Nothing may follow the bytes the layout was made for.
    char extra = 0;
    if (ReadAt(Source.Handle(), &extra, 1, Layout.SourceSize, path) != 0)
        throw SourceChangedError(path);
    writer.Finish();
    Digests.clear();
    for (const std::unique_ptr<TSha256>& hash : hashes)
        Digests.push_back(hash->Final());
    for (const std::string& digest : writer.Digests())
        Digests.push_back(digest);
    return true;
}
