#include "BlockChecker.h"
#include "Crc32c.h"
#include "DamageMap.h"
#include "Errors.h"
#include "FileSlicer.h"
#include "ProjectFile.h"
#include "RecoveryCode.h"
#include "RecoveryFile.h"
#include "RecoveryLayout.h"
#include "RecoverySet.h"
#include "RepairProject.h"
#include "Sha256.h"
#include "SliceRecovery.h"
#include "TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

// Bytes that repeat nowhere, so a block rebuilt from the wrong row or part shows.
std::string Noise(std::int64_t Size, std::uint32_t Seed) {
    std::string bytes(static_cast<std::size_t>(Size), '\0');
    std::uint32_t state = Seed * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// The recovery files of Source cut by Layout, coded the plain way: every row whole, its blocks
// zero-padded to the row's length, in row order, through the file writer.
std::vector<std::string> WholeRowRecoveryBytes(const std::string& Source,
                                               const TRecoveryLayout& Layout) {
    TTempDir dir;
    const TRecoveryCode code(Layout.PartsCount, Layout.RecoveryCount);
    TRowCoder coder(code, static_cast<std::size_t>(Layout.BlockSize));
    coder.PlanEncoding();
    std::vector<TBlockFile> files;
    std::vector<TRecoveryFileWriter> writers;
    files.reserve(static_cast<std::size_t>(Layout.RecoveryCount));
    for (int n = 0; n < Layout.RecoveryCount; ++n) {
        files.push_back(TBlockFile::Create(dir / std::to_string(n)));
        writers.emplace_back(files.back(), Layout, n + 1);
    }
    TBlockChecksums checksums;
    checksums.BlocksPerRow = Layout.BlocksPerRow();
    checksums.Values.resize(static_cast<std::size_t>(Layout.RowCount) * Layout.BlocksPerRow());
    std::string block(static_cast<std::size_t>(Layout.BlockSize), '\0');
    for (std::int64_t row = 0; row < Layout.RowCount; ++row) {
        const auto length = static_cast<std::size_t>(Layout.RowLength(row));
        coder.BeginRow(length);
        for (int part = 0; part < Layout.PartsCount; ++part) {
            const auto data = static_cast<std::size_t>(Layout.DataLength(part, row));
            std::fill(block.begin(), block.end(), '\0');
            if (data > 0)
                Source.copy(block.data(), data,
                            static_cast<std::size_t>(Layout.SourceOffset(part, row)));
            checksums.At(row, part) = Crc32c(block.data(), length);
            coder.AddSource(part, reinterpret_cast<const unsigned char*>(block.data()));
        }
        for (int n = 0; n < Layout.RecoveryCount; ++n) {
            checksums.At(row, Layout.PartsCount + n) = Crc32c(coder.Output(n), length);
            writers[n].WriteRow(coder.Output(n));
        }
    }
    std::vector<std::string> bytes;
    for (int n = 0; n < Layout.RecoveryCount; ++n) {
        writers[n].Finish(checksums);
        files[n].Close();
        bytes.push_back(ReadFile(dir / std::to_string(n)));
    }
    return bytes;
}

std::string Sha256Of(const std::string& Bytes) {
    TSha256 hash;
    hash.Update(Bytes.data(), Bytes.size());
    return hash.Final();
}

// A project sliced with recovery data by the slicer, in a temporary directory.
struct TSlicedProject {
    TTempDir Dir;
    std::string Source;
    TRecoveryLayout Layout;
    std::string Project;
    TFileNameList Parts;
    TFileNameList Recovery;
    std::vector<std::string> RecoveryBytes; // as written

    TSlicedProject(int PartsCount, int RecoveryCount, std::int64_t SourceSize)
        : Source(Noise(SourceSize, static_cast<std::uint32_t>(SourceSize)))
        , Layout(MakeRecoveryLayout(PartsCount, RecoveryCount, SourceSize))
        , Project(Dir / "Архив.spr") {
        WriteFile(Dir / "source", Source);
        TFileSlicer slicer;
        slicer.SetFileName(Dir / "source");
        slicer.SetProjectFileName(Project);
        slicer.SetPartsCount(PartsCount);
        slicer.SetRecoveryCount(RecoveryCount);
        if (slicer.SliceFile() != TRunResult::Done)
            throw std::runtime_error("the slice did not end done");
        Parts = slicer.PartNames();
        for (int n = 1; n <= RecoveryCount; ++n) {
            Recovery.push_back(RecoveryFileName(Project, n));
            RecoveryBytes.push_back(ReadFile(Recovery.back()));
        }
    }

    std::string PartBytes(int Part) const {
        if (Layout.PartLength(Part) == 0)
            return {};
        return Source.substr(static_cast<std::size_t>(Layout.SourceOffset(Part, 0)),
                             static_cast<std::size_t>(Layout.PartLength(Part)));
    }
    // Part j below k, else recovery file j - k + 1.
    const std::string& FilePath(int File) const {
        return File < Layout.PartsCount ? Parts[File] : Recovery[File - Layout.PartsCount];
    }
    std::string Original(int File) const {
        return File < Layout.PartsCount ? PartBytes(File) : RecoveryBytes[File - Layout.PartsCount];
    }
    // Where block Row of file File starts in it.
    std::int64_t BlockOffset(int File, std::int64_t Row) const {
        return File < Layout.PartsCount ? Row * Layout.BlockSize : RecoveryBlockOffset(Layout, Row);
    }
};

void FlipByte(const std::string& Path, std::int64_t Offset) {
    std::string bytes = ReadFile(Path);
    bytes[static_cast<std::size_t>(Offset)] ^= 0x5A;
    WriteFile(Path, bytes);
}

enum class TDamageKind { Delete, FlipBlock, Resize, FlipHeader };

struct TDamage {
    TDamageKind Kind;
    int File;               // part j below k, else recovery file j - k + 1
    std::int64_t Value = 0; // FlipBlock: the row; Resize: bytes added (negative: cut)
};

void Apply(const TSlicedProject& Project, const TDamage& Damage) {
    const std::string& path = Project.FilePath(Damage.File);
    switch (Damage.Kind) {
    case TDamageKind::Delete:
        fs::remove(path);
        break;
    case TDamageKind::FlipBlock:
        FlipByte(path, Project.BlockOffset(Damage.File, Damage.Value) + 77);
        break;
    case TDamageKind::Resize:
        fs::resize_file(path, static_cast<std::uintmax_t>(
                                  static_cast<std::int64_t>(fs::file_size(path)) + Damage.Value));
        break;
    case TDamageKind::FlipHeader:
        FlipByte(path, 20);
        break;
    }
}

// What a pass told its progress handler: never backwards, and all of it at the end.
struct TProgressRecord {
    std::int64_t Done = 0;
    std::int64_t Total = -1;
    int Calls = 0;

    TRecoveryProgress Handler() {
        return [this](std::int64_t NewDone, std::int64_t NewTotal) {
            EXPECT_GE(NewDone, Done);
            EXPECT_TRUE(Total < 0 || NewTotal == Total);
            Done = NewDone;
            Total = NewTotal;
            ++Calls;
            return true;
        };
    }
    void ExpectComplete() const {
        if (Calls > 0)
            EXPECT_EQ(Done, Total);
    }
};

struct TRecoveryCase {
    const char* Name;
    int PartsCount;
    int RecoveryCount;
    std::int64_t SourceSize;
    std::vector<TDamage> Damage;
    int Needed; // recovery files the worst row needs; more than RecoveryCount: refused
};

void PrintTo(const TRecoveryCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

using K = TDamageKind;

class RecoveryRoundTripTest : public testing::TestWithParam<TRecoveryCase> {};

// Damages a sliced project, maps the damage, repairs it in place and checks every file byte for
// byte; or, beyond repair, checks the refusal and that nothing was written. Then every file is
// sound again and the parts joined are the source.
TEST_P(RecoveryRoundTripTest, RebuildsByteForByteOrRefuses) {
    const TRecoveryCase& c = GetParam();
    TSlicedProject project(c.PartsCount, c.RecoveryCount, c.SourceSize);
    for (const TDamage& damage : c.Damage)
        Apply(project, damage);

    const TRecoverySet set = LoadRecoverySet(project.Project, c.PartsCount, c.SourceSize);
    ASSERT_TRUE(set.Found);
    EXPECT_EQ(set.Layout, project.Layout);
    TProgressRecord mapped, rebuilt;
    const TDamageMap map = *MapDamage(set, project.Parts, mapped.Handler());
    mapped.ExpectComplete();
    EXPECT_EQ(map.RecoveryFilesNeeded(), c.Needed);
    EXPECT_EQ(map.Repairable(), c.Needed <= c.RecoveryCount);
    for (const TDamage& damage : c.Damage)
        EXPECT_NE(map.State(damage.File), TFileDamage::Sound) << damage.File;

    TProjectDamage damage = SurveyProject(project.Project, {});
    if (c.Needed > c.RecoveryCount) {
        const std::vector<std::string> entries = DirectoryEntries(project.Dir.Path());
        try {
            RepairProject(damage);
            FAIL() << "rebuilt beyond repair";
        } catch (const EEngineError& error) {
            EXPECT_NE(std::string(error.what())
                          .find("нужно файлов восстановления: " + std::to_string(c.Needed)),
                      std::string::npos)
                << error.what();
        }
        EXPECT_EQ(DirectoryEntries(project.Dir.Path()), entries);
        return;
    }
    ASSERT_EQ(RepairProject(damage, rebuilt.Handler()), TRunResult::Done);
    rebuilt.ExpectComplete();
    for (int file = 0; file < project.Layout.BlocksPerRow(); ++file)
        ASSERT_EQ(ReadFile(project.FilePath(file)), project.Original(file)) << "file " << file;
    EXPECT_TRUE(
        MapDamage(LoadRecoverySet(project.Project, c.PartsCount, c.SourceSize), project.Parts)
            ->AllSound());
    std::string joined;
    for (const std::string& part : project.Parts)
        joined += ReadFile(part);
    EXPECT_TRUE(joined == project.Source);
}

// Blocks are 1 MiB up to N = 4 and 612 KiB at N = 8, so these sources give parts of two to four
// rows and a short last row; part k - 1 is the short last part.
INSTANTIATE_TEST_SUITE_P(
    Damage, RecoveryRoundTripTest,
    testing::Values(
        TRecoveryCase{"FirstPartLost", 3, 1, 7 * MiB + 123, {{K::Delete, 0}}, 1},
        TRecoveryCase{
            "MiddleAndShortLastPartLost", 5, 2, 9 * MiB + 5, {{K::Delete, 2}, {K::Delete, 4}}, 2},
        TRecoveryCase{"ShortLastPartCut", 4, 1, 5 * MiB + 999, {{K::Resize, 3, -1000}}, 1},
        TRecoveryCase{"PartGrown", 3, 1, 4 * MiB, {{K::Resize, 1, 3}}, 0},
        TRecoveryCase{"RecoveryFileLost", 3, 2, 3 * MiB + 1, {{K::Delete, 3}}, 1},
        TRecoveryCase{"RecoveryHeaderAndAPartDamaged",
                      4,
                      2,
                      6 * MiB,
                      {{K::FlipHeader, 4}, {K::Delete, 1}},
                      2},
        TRecoveryCase{"RecoveryBlockDamaged", 2, 1, 3 * MiB, {{K::FlipBlock, 2, 1}}, 1},
        TRecoveryCase{"ScatteredBlocksOnePerRow",
                      5,
                      1,
                      14 * MiB + 77,
                      {{K::FlipBlock, 0, 0}, {K::FlipBlock, 2, 1}, {K::FlipBlock, 4, 2}},
                      1},
        TRecoveryCase{"EightOfFiftyLost",
                      50,
                      8,
                      60 * MiB + 3,
                      {{K::Delete, 0},
                       {K::Delete, 7},
                       {K::Delete, 13},
                       {K::Delete, 20},
                       {K::Delete, 21},
                       {K::Delete, 33},
                       {K::Delete, 48},
                       {K::Delete, 49}},
                      8},
        TRecoveryCase{"EmptyPartsOfATinySource", 5, 2, 3, {{K::Delete, 0}, {K::Delete, 4}}, 2},
        TRecoveryCase{
            "TwoBlocksOfOneRow", 3, 1, 5 * MiB, {{K::FlipBlock, 0, 1}, {K::FlipBlock, 2, 1}}, 2},
        TRecoveryCase{"APartAndARecoveryBlockOfOneRow",
                      2,
                      1,
                      3 * MiB,
                      {{K::FlipBlock, 0, 0}, {K::FlipBlock, 2, 0}},
                      2},
        TRecoveryCase{"OneLossMoreThanRecoveryFiles",
                      6,
                      2,
                      6 * MiB,
                      {{K::Delete, 0}, {K::Delete, 3}, {K::Delete, 5}},
                      3},
        TRecoveryCase{"AllRecoveryFilesAndAPartLost",
                      3,
                      2,
                      4 * MiB,
                      {{K::Delete, 3}, {K::FlipBlock, 4, 0}, {K::FlipBlock, 1, 0}},
                      3}),
    [](const testing::TestParamInfo<TRecoveryCase>& Info) { return std::string(Info.param.Name); });

// However a pass cuts a part's bytes into pieces, the checker finds the one damaged block, and
// a part cut short is damaged from where it ends.
TEST(BlockCheckerTest, FindsTheDamagedBlockWhateverThePieces) {
    TSlicedProject project(2, 1, 5 * MiB + 3);
    FlipByte(project.Parts[0], project.BlockOffset(0, 1) + 5);
    const TRecoverySet set = LoadRecoverySet(project.Project, 2, 5 * MiB + 3);
    const std::string damaged = ReadFile(project.Parts[0]);
    const std::string cut = project.PartBytes(1).substr(0, 100);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{4095}, std::size_t{4097},
                                    std::size_t{MiB + 3}, damaged.size() + 9}) {
        TDamageMap map(set.Layout);
        TBlockChecker first(set.Checksums, map, 0), second(set.Checksums, map, 1);
        for (std::size_t at = 0; at < damaged.size(); at += piece)
            first.Add(damaged.data() + at, std::min(piece, damaged.size() - at));
        second.Add(cut.data(), cut.size());
        first.End();
        second.End();
        for (std::int64_t row = 0; row < set.Layout.RowCount; ++row) {
            EXPECT_EQ(map.Bad(row, 0), row == 1) << piece << ", row " << row;
            EXPECT_TRUE(map.Bad(row, 1)) << piece << ", row " << row;
        }
    }
}

// A stop asked for by the progress handler ends each pass after the block in hand: the map is
// not given, and the repair names nothing and leaves nothing behind.
TEST(RecoveryStopTest, EndsThePassWhenTheHandlerSaysSo) {
    TSlicedProject project(3, 1, 5 * MiB);
    fs::remove(project.Parts[1]);
    const TRecoverySet set = LoadRecoverySet(project.Project, 3, 5 * MiB);
    int calls = 0;
    const TRecoveryProgress stopAtOnce = [&](std::int64_t, std::int64_t) {
        ++calls;
        return false;
    };
    EXPECT_FALSE(MapDamage(set, project.Parts, stopAtOnce));
    EXPECT_EQ(calls, 1);

    TProjectDamage damage = SurveyProject(project.Project, {});
    const std::vector<std::string> entries = DirectoryEntries(project.Dir.Path());
    EXPECT_EQ(RepairProject(damage, stopAtOnce), TRunResult::Cancelled);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(DirectoryEntries(project.Dir.Path()), entries);
}

struct TRecoverySliceCase {
    const char* Name;
    int PartsCount;
    int RecoveryCount;
    std::int64_t SourceSize;
};

class RecoverySliceTest : public testing::TestWithParam<TRecoverySliceCase> {};

// The slicer's lanes, coding rows in stripes and in any order while the parts are copied, write
// what coding every row whole in order writes, byte for byte; the checksum file holds the
// recovery files' digests, and the parts join into the source.
TEST_P(RecoverySliceTest, LanesWriteWhatWholeRowsInOrderWrite) {
    const TRecoverySliceCase& c = GetParam();
    const std::string source = Noise(c.SourceSize, static_cast<std::uint32_t>(c.SourceSize));
    const std::vector<std::string> reference = WholeRowRecoveryBytes(
        source, MakeRecoveryLayout(c.PartsCount, c.RecoveryCount, c.SourceSize));
    TTempDir dir;
    WriteFile(dir / "source", source);
    TFileSlicer slicer;
    slicer.SetFileName(dir / "source");
    slicer.SetProjectFileName(dir / "Архив.spr");
    slicer.SetPartsCount(c.PartsCount);
    slicer.SetRecoveryCount(c.RecoveryCount);
    ASSERT_EQ(slicer.SliceFile(), TRunResult::Done);
    EXPECT_EQ(slicer.Progress(), 100);
    std::string joined;
    for (const std::string& part : slicer.PartNames())
        joined += ReadFile(part);
    EXPECT_EQ(joined, source);
    const std::string checksums = ReadFile(dir / "Архив.spr.sha256");
    for (int n = 0; n < c.RecoveryCount; ++n) {
        EXPECT_TRUE(ReadFile(RecoveryFileName(dir / "Архив.spr", n + 1)) == reference[n])
            << "recovery file " << n + 1;
        const std::string line =
            Sha256Of(reference[n]) + "  Архив.spr.rec" + std::to_string(n + 1) + "\n";
        EXPECT_NE(checksums.find(line), std::string::npos) << checksums;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lanes, RecoverySliceTest,
    testing::Values(TRecoverySliceCase{"OneRow", 3, 1, 300001},
                    TRecoverySliceCase{"ShortLastRow", 4, 2, 9 * MiB + 5},
                    TRecoverySliceCase{"FiftyPartsEightFiles", 50, 8, 50 * 4099 + 7},
                    TRecoverySliceCase{"EmptyParts", 5, 2, 3},
                    TRecoverySliceCase{"EightFilesBlocksInStripes", 3, 8, 5 * MiB + 3},
                    TRecoverySliceCase{"ManyRows", 2, 1, 16 * MiB + 1}),
    [](const testing::TestParamInfo<TRecoverySliceCase>& Info) {
        return std::string(Info.param.Name);
    });

// The source cut short while the lanes read it: the run fails once, naming the source, and
// leaves nothing of its own.
TEST(RecoverySliceTest, ASourceCutShortMidRunFailsOnceLeavingOnlyTheSource) {
    TTempDir dir;
    WriteFile(dir / "source", Noise(24 * MiB + 5, 7));
    TFileSlicer slicer;
    slicer.SetFileName(dir / "source");
    slicer.SetPartsCount(4);
    slicer.SetRecoveryCount(2);
    slicer.SetOnProgress([&](TFileSlicer&) { fs::resize_file(dir / "source", MiB); });
    try {
        slicer.SliceFile();
        ADD_FAILURE() << "the slice went through";
    } catch (const EEngineError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find(dir / "source"), std::string::npos) << text;
        EXPECT_NE(text.find("изменился во время разделения"), std::string::npos) << text;
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"source"});
}

// A stop acts after the block in hand, not at the next progress report (16 MiB later, which
// takes seconds on a slow disk): a run stopped before it began reports nothing and leaves
// nothing.
TEST(RecoverySliceTest, AStopActsAfterTheBlockInHand) {
    TTempDir dir;
    WriteFile(dir / "source", Noise(40 * MiB, 11));
    TFileSlicer slicer;
    slicer.SetFileName(dir / "source");
    slicer.SetPartsCount(4);
    slicer.SetRecoveryCount(1);
    int reports = 0;
    slicer.SetOnProgress([&](TFileSlicer&) { ++reports; });
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(slicer.SliceFile(stop.get_token()), TRunResult::Cancelled);
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"source"});
}

} // namespace
