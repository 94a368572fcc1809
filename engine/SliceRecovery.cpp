#include "SliceRecovery.h"

#include "BackgroundSync.h"
#include "Crc32c.h"
#include "Errors.h"
#include "PartCopy.h"
#include "PartLanes.h"
#include "RecoveryCode.h"
#include "RecoveryFile.h"
#include "RunMessages.h"
#include "Sha256.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>

namespace {

// What the lanes coding rows hold together at most: each lane its stripe of the N recovery
// blocks and the stripe of a part in hand. A stripe is at most one write call.
constexpr std::int64_t RowLanesMemory = 4 << 20;
constexpr std::int64_t MostStripe = 256 << 10;

std::size_t StripeSize(const TRecoveryLayout& Layout, int Lanes) {
    const std::int64_t byMemory =
        RowLanesMemory / (std::int64_t{std::max(1, Lanes)} * (Layout.RecoveryCount + 1));
    const std::int64_t stripe = std::min({MostStripe, Layout.BlockSize, byMemory}) /
                                RecoveryBlockAlign * RecoveryBlockAlign;
    return static_cast<std::size_t>(std::max(RecoveryBlockAlign, stripe));
}

// A lane's means of coding a row: the coder, holding a stripe of every recovery block, and the
// stripe of a part in hand.
struct TRowLane {
    TRowLane(const TRecoveryCode& Code, std::size_t Stripe)
        : Coder(Code, Stripe)
        , Stripe(std::make_unique_for_overwrite<unsigned char[]>(Stripe)) {
        Coder.PlanEncoding();
    }
    TRowCoder Coder;
    std::unique_ptr<unsigned char[]> Stripe;
};

// A recovery file's SHA-256, taken in the file's order: the header, the rows as they complete
// (read back from the file), the table.
struct THashedFile {
    std::mutex Mutex; // held by the one thread hashing the file
    TSha256 Hash;
    std::int64_t Rows = 0; // rows hashed
};

// The recovery files of a pass, coded row by row on any lane, in any order.
class TRecoveryRows {
public:
    // Writes the headers to Files (N files, recovery file 1 first).
    TRecoveryRows(const TRecoveryLayout& Layout, const std::vector<TBlockFile*>& Files, int Lanes);

    // Reads row Row of every part from Source, codes it and writes its recovery blocks at their
    // place, telling Progress the source bytes read; then hashes whatever rows of the files
    // have come in order and no other lane is hashing. False when Progress says stop.
    bool CodeRow(TBlockFile& Source, std::int64_t Row, TLaneProgress& Progress);
    // Once every row is coded: hashes the rows left, writes and hashes the tables; the SHA-256
    // of each file, recovery file 1 first.
    std::vector<std::string> Finish();

private:
    std::unique_ptr<TRowLane> TakeLane();
    void GiveLane(std::unique_ptr<TRowLane> Lane);
    void RowDone(std::int64_t Row);
    void HashComplete(unsigned char* Buffer);
    // Hashes the rows of file File up to UpTo through Buffer (FStripe bytes); its mutex held.
    void HashRows(int File, std::int64_t UpTo, unsigned char* Buffer);

    const TRecoveryLayout FLayout;
    const std::vector<TBlockFile*> FFiles;
    const TRecoveryCode FCode;
    const std::size_t FStripe;
    std::vector<std::string> FHeaders;
    TBlockChecksums FChecksums; // a row's entries are written by the lane coding it
    std::deque<THashedFile> FHashes;
    std::mutex FLanesMutex;
    std::vector<std::unique_ptr<TRowLane>> FFreeLanes; // under FLanesMutex
    std::mutex FRowsMutex;
    std::set<std::int64_t> FDoneAhead;      // rows done past FComplete, under FRowsMutex
    std::atomic<std::int64_t> FComplete{0}; // every row below it is coded and written
};

TRecoveryRows::TRecoveryRows(const TRecoveryLayout& Layout, const std::vector<TBlockFile*>& Files,
                             int Lanes)
    : FLayout(Layout)
    , FFiles(Files)
    , FCode(Layout.PartsCount, Layout.RecoveryCount)
    , FStripe(StripeSize(Layout, Lanes))
    , FHashes(Files.size()) {
    if (static_cast<int>(Files.size()) != Layout.RecoveryCount)
        throw EEngineError("Данные восстановления: неверное число файлов восстановления");
    FChecksums.BlocksPerRow = Layout.BlocksPerRow();
    FChecksums.Values.resize(static_cast<std::size_t>(Layout.RowCount) * Layout.BlocksPerRow());
    for (int n = 0; n < Layout.RecoveryCount; ++n) {
        FHeaders.push_back(EncodeRecoveryHeader(Layout, n + 1));
        FFiles[n]->WriteAt(FHeaders[n].data(), FHeaders[n].size(), 0);
        FHashes[n].Hash.Update(FHeaders[n].data(), FHeaders[n].size());
    }
}

std::unique_ptr<TRowLane> TRecoveryRows::TakeLane() {
    {
        std::lock_guard lock(FLanesMutex);
        if (!FFreeLanes.empty()) {
            std::unique_ptr<TRowLane> lane = std::move(FFreeLanes.back());
            FFreeLanes.pop_back();
            return lane;
        }
    }
    return std::make_unique<TRowLane>(FCode, FStripe);
}

void TRecoveryRows::GiveLane(std::unique_ptr<TRowLane> Lane) {
    std::lock_guard lock(FLanesMutex);
    FFreeLanes.push_back(std::move(Lane));
}

bool TRecoveryRows::CodeRow(TBlockFile& Source, std::int64_t Row, TLaneProgress& Progress) {
    std::unique_ptr<TRowLane> lane = TakeLane();
    unsigned char* stripe = lane->Stripe.get();
    const int k = FLayout.PartsCount;
    const int n = FLayout.RecoveryCount;
    const std::int64_t length = FLayout.RowLength(Row);
    std::vector<std::uint32_t> crcs(static_cast<std::size_t>(k + n), 0);
    for (std::int64_t at = 0; at < length; at += static_cast<std::int64_t>(FStripe)) {
        const auto size = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(FStripe), length - at));
        lane->Coder.BeginRow(size);
        for (int part = 0; part < k; ++part) {
            const auto data = static_cast<std::size_t>(std::clamp<std::int64_t>(
                FLayout.DataLength(part, Row) - at, 0, static_cast<std::int64_t>(size)));
            if (data > 0 &&
                Source.ReadAt(stripe, data, FLayout.SourceOffset(part, Row) + at) != data)
                throw SourceChangedError(Source.Path());
            std::memset(stripe + data, 0, size - data); // a short part counts as zeros after it
            crcs[part] = Crc32cExtend(crcs[part], stripe, size);
            lane->Coder.AddSource(part, stripe);
            if (!Progress.Advance(static_cast<std::int64_t>(data)))
                return false;
        }
        const std::int64_t offset = RecoveryBlockOffset(FLayout, Row) + at;
        for (int r = 0; r < n; ++r) {
            const auto* coded = reinterpret_cast<const char*>(lane->Coder.Output(r));
            crcs[k + r] = Crc32cExtend(crcs[k + r], coded, size);
            FFiles[r]->WriteAt(coded, size, offset);
        }
    }
    for (int block = 0; block < k + n; ++block)
        FChecksums.At(Row, block) = crcs[block];
    RowDone(Row);
    HashComplete(stripe);
    GiveLane(std::move(lane));
    return true;
}

void TRecoveryRows::RowDone(std::int64_t Row) {
    std::lock_guard lock(FRowsMutex);
    std::int64_t complete = FComplete.load();
    if (Row != complete) {
        FDoneAhead.insert(Row);
        return;
    }
    for (++complete; !FDoneAhead.empty() && *FDoneAhead.begin() == complete; ++complete)
        FDoneAhead.erase(FDoneAhead.begin());
    FComplete.store(complete);
}

void TRecoveryRows::HashComplete(unsigned char* Buffer) {
    const std::int64_t complete = FComplete.load();
    for (int file = 0; file < static_cast<int>(FFiles.size()); ++file) {
        THashedFile& hashed = FHashes[static_cast<std::size_t>(file)];
        // A file another lane is hashing is left to it: no lane waits for another here.
        const std::unique_lock lock(hashed.Mutex, std::try_to_lock);
        if (lock.owns_lock())
            HashRows(file, complete, Buffer);
    }
}

void TRecoveryRows::HashRows(int File, std::int64_t UpTo, unsigned char* Buffer) {
    THashedFile& hashed = FHashes[static_cast<std::size_t>(File)];
    TBlockFile& file = *FFiles[static_cast<std::size_t>(File)];
    for (; hashed.Rows < UpTo; ++hashed.Rows) {
        const std::int64_t offset = RecoveryBlockOffset(FLayout, hashed.Rows);
        const std::int64_t length = FLayout.RowLength(hashed.Rows);
        for (std::int64_t at = 0; at < length;) {
            const auto count = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(FStripe), length - at));
            if (file.ReadBack(Buffer, count, offset + at) != count)
                throw EInOutError(file.Path(), EIO); // our own unnamed file, cut short
            hashed.Hash.Update(Buffer, count);
            at += static_cast<std::int64_t>(count);
        }
    }
}

std::vector<std::string> TRecoveryRows::Finish() {
    if (FComplete.load() != FLayout.RowCount)
        throw EEngineError("Данные восстановления: файл восстановления не дописан");
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(FStripe);
    std::vector<std::string> digests;
    for (int file = 0; file < static_cast<int>(FFiles.size()); ++file) {
        THashedFile& hashed = FHashes[static_cast<std::size_t>(file)];
        const std::lock_guard lock(hashed.Mutex);
        HashRows(file, FLayout.RowCount, buffer.get());
        std::int64_t offset = RecoveryTableOffset(FLayout);
        EncodeRecoveryTable(FHeaders[static_cast<std::size_t>(file)], FChecksums,
                            [&](const char* Data, std::size_t Size) {
                                FFiles[static_cast<std::size_t>(file)]->WriteAt(Data, Size, offset);
                                offset += static_cast<std::int64_t>(Size);
                                hashed.Hash.Update(Data, Size);
                            });
        digests.push_back(hashed.Hash.Final());
    }
    return digests;
}

} // namespace

bool SliceRows(TBlockFile& Source, const TRecoveryLayout& Layout,
               const std::vector<TBlockFile*>& Parts, const std::vector<TBlockFile*>& Recovery,
               std::vector<std::string>& Digests,
               const std::function<bool(std::int64_t Done)>& OnProgress, std::stop_token Stop) {
    const int k = Layout.PartsCount;
    if (static_cast<int>(Parts.size()) != k)
        throw EEngineError("Данные восстановления: неверное число частей");
    // Lanes for the parts and as many more for the rows, where there are processors for them:
    // the rows' stripes share a budget of their own.
    const int lanes = std::min(ProcessorCount(), 2 * MostLanes);
    TRecoveryRows rows(Layout, Recovery, lanes);
    // Rows are coded a band at a time only where there are more rows than jobs can be counted.
    const std::int64_t rowsPerJob = Layout.RowCount / (INT_MAX / 2) + 1;
    const auto rowJobs = static_cast<int>((Layout.RowCount + rowsPerJob - 1) / rowsPerJob);
    std::vector<std::string> digests(static_cast<std::size_t>(k));
    std::vector<std::int64_t> copied(static_cast<std::size_t>(k), 0);
    // The parts come first, a lane each, then the rows: lanes beyond the parts, and each lane
    // whose part is done, code rows meanwhile. Every source byte is counted twice: copied and
    // coded.
    const bool done = RunInLanes(
        k + rowJobs,
        [&](int Job, TLaneProgress& Progress) {
            if (Job < k) {
                const auto part = static_cast<std::size_t>(Job);
                copied[part] =
                    CopySourcePart(Source, Layout.SourceOffset(Job, 0), Layout.PartLength(Job),
                                   *Parts[part], digests[part], Progress);
                return;
            }
            const std::int64_t first = std::int64_t{Job - k} * rowsPerJob;
            for (std::int64_t row = first; row < std::min(first + rowsPerJob, Layout.RowCount);
                 ++row)
                if (!rows.CodeRow(Source, row, Progress))
                    return;
        },
        [&](std::int64_t Done) { return !OnProgress || OnProgress(Done / 2); }, Stop, lanes);
    if (!done)
        return false;
    for (int part = 0; part < k; ++part)
        if (copied[static_cast<std::size_t>(part)] != Layout.PartLength(part))
            throw SourceChangedError(Source.Path());
    const std::vector<std::string> recovery = rows.Finish();
    for (TBlockFile* file : Recovery)
        file->WritesDone();
    digests.insert(digests.end(), recovery.begin(), recovery.end());
    Digests = std::move(digests);
    return true;
}

void WriteSlicedRows(const std::string& SourcePath, const TRecoveryLayout& Layout,
                     const std::vector<std::string>& PartPaths,
                     const std::vector<std::string>& RecoveryPaths) {
    TBlockFile source = TBlockFile::OpenRead(SourcePath);
    std::deque<TBlockFile> files;
    TBackgroundSync background; // after the files whose descriptors it syncs
    std::vector<TBlockFile*> parts;
    std::vector<TBlockFile*> recovery;
    for (const std::string& path : PartPaths) {
        parts.push_back(&files.emplace_back(TBlockFile::Create(path)));
        parts.back()->SyncInBackground(background);
    }
    for (const std::string& path : RecoveryPaths) {
        recovery.push_back(&files.emplace_back(TBlockFile::Create(path)));
        recovery.back()->SyncInBackground(background);
    }
    std::vector<std::string> digests;
    SliceRows(source, Layout, parts, recovery, digests);
    background.Wait();
    for (TBlockFile& file : files)
        file.Close();
}
