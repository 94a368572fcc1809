// Recovery files through the real fileslicer-cli: slice -r N, then parts and recovery files
// lost or damaged with real writes, then splice (into the target only), repair (in place) and
// verify; the original must come back byte for byte, checked also by sha256sum and cat, or the
// run must refuse with the reason and write nothing.

#include "CliTestSupport.h"
#include "RunProgram.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace {

// A file of the project, by its place in a row: part j below the parts count, else recovery
// file (j - parts count + 1).
struct TDamage {
    int File;
    std::int64_t Offset; // the byte flipped; -1: the file is deleted
};

struct TRecoveryCase {
    const char* Name;
    int Parts;
    int Recovery;
    std::int64_t SourceSize;
    std::vector<TDamage> Damage;
    int Needed; // recovery files it takes; more than Recovery: beyond repair
};

void PrintTo(const TRecoveryCase& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class CliRecoveryTest : public ::testing::TestWithParam<TRecoveryCase> {
protected:
    CliRecoveryTest() { fs::create_directory(Dir / "proj"); }

    TCliResult Run(const std::vector<std::string>& Args) { return RunCli(Args, Dir.Path()); }

    std::string PartName(int Index) const {
        return "data(part " + std::to_string(Index + 1) + " of " +
               std::to_string(GetParam().Parts) + " ).spt";
    }
    std::string FileName(int File) const {
        return File < GetParam().Parts
                   ? PartName(File)
                   : "data.spr.rec" + std::to_string(File - GetParam().Parts + 1);
    }
    std::string FilePath(int File) const { return Dir / ("proj/" + FileName(File)); }

    void Slice() {
        WriteFile(Dir / "data.bin", Source);
        const TCliResult r = Run({"slice", "data.bin", "-n", std::to_string(GetParam().Parts), "-r",
                                  std::to_string(GetParam().Recovery), "-p", "proj/data"});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
    }

    void Damage() {
        for (const TDamage& damage : GetParam().Damage) {
            if (damage.Offset < 0) {
                fs::remove(FilePath(damage.File));
                continue;
            }
            std::string bytes = ReadFile(FilePath(damage.File));
            bytes[static_cast<std::size_t>(damage.Offset)] ^= 0x5A;
            WriteFile(FilePath(damage.File), bytes);
        }
    }

    // Every file of the project directory with its content.
    std::vector<std::pair<std::string, std::string>> Snapshot() const {
        std::vector<std::pair<std::string, std::string>> files;
        for (const std::string& name : Dir.Entries("proj"))
            files.emplace_back(name, ReadFile(Dir / ("proj/" + name)));
        return files;
    }

    std::string Joined() const {
        std::string joined;
        for (int part = 0; part < GetParam().Parts; ++part)
            joined += ReadFile(FilePath(part));
        return joined;
    }

    bool ChecksumsPass() const {
        return RunProgram({"sha256sum", "-c", "--quiet", "data.spr.sha256"}, Dir / "proj")
                   .ExitCode == 0;
    }

    TTempDir Dir;
    const std::string Source = Pattern(GetParam().SourceSize);
};

TEST_P(CliRecoveryTest, RebuildsTheOriginalOrRefusesWritingNothing) {
    const TRecoveryCase& row = GetParam();
    Slice();
    ASSERT_TRUE(ChecksumsPass()); // the recovery files are listed and checked too
    EXPECT_EQ(Joined(), Source);
    Damage();
    const auto damaged = Snapshot();
    fs::create_directory(Dir / "out");

    const TCliResult join = Run({"splice", "proj/data.spr", "-o", "out"});
    EXPECT_EQ(Snapshot(), damaged); // joining never changes the project
    const bool repairable = row.Needed <= row.Recovery;
    if (!repairable) {
        EXPECT_EQ(join.ExitCode, 1);
        EXPECT_NE(join.Err.find("нужно файлов восстановления: " + std::to_string(row.Needed) +
                                ", а их " + std::to_string(row.Recovery)),
                  std::string::npos)
            << join.Err;
        for (const TDamage& damage : row.Damage)
            EXPECT_NE(join.Err.find(FileName(damage.File)), std::string::npos) << join.Err;
        EXPECT_TRUE(Dir.Entries("out").empty());
        const TCliResult repair = Run({"repair", "proj/data.spr"});
        EXPECT_EQ(repair.ExitCode, 1);
        EXPECT_EQ(Snapshot(), damaged);
        return;
    }
    EXPECT_EQ(join.ExitCode, 0) << join.Err;
    EXPECT_EQ(ReadFile(Dir / "out/data.bin"), Source);
    // One line names the rebuilt parts, as the window program's result does.
    const std::size_t rebuilt = join.Out.find(" по данным восстановления\n");
    const std::string rebuiltLine =
        rebuilt == std::string::npos
            ? std::string()
            : join.Out.substr(0, rebuilt).substr(join.Out.rfind('\n', rebuilt) + 1);
    for (const TDamage& damage : row.Damage)
        if (damage.File < row.Parts)
            EXPECT_NE(rebuiltLine.find(FileName(damage.File)), std::string::npos) << join.Out;

    // verify judges the parts; a damaged recovery file alone leaves them sound.
    const bool partsHurt = std::any_of(row.Damage.begin(), row.Damage.end(),
                                       [&](const TDamage& D) { return D.File < row.Parts; });
    const TCliResult verify = Run({"verify", "proj/data.spr"});
    EXPECT_EQ(verify.ExitCode, partsHurt ? 1 : 0);
    if (partsHurt)
        EXPECT_NE(verify.Out.find("Проект можно восстановить"), std::string::npos) << verify.Out;
    const TCliResult repair = Run({"repair", "proj/data.spr"});
    EXPECT_EQ(repair.ExitCode, 0) << repair.Err;
    EXPECT_EQ(Run({"verify", "proj/data.spr"}).ExitCode, 0);
    EXPECT_TRUE(ChecksumsPass());
    EXPECT_EQ(Joined(), Source);

    // The recovery files go with the project.
    EXPECT_EQ(Run({"delete", "proj/data.spr"}).ExitCode, 0);
    EXPECT_TRUE(Dir.Entries("proj").empty());
}

// With one recovery file the blocks are 1 MiB, so offsets 1 MiB apart lie in different rows;
// the source sizes are no multiple of the parts count: the last part is the shorter one.
INSTANTIATE_TEST_SUITE_P(
    Damage, CliRecoveryTest,
    ::testing::Values(
        TRecoveryCase{"FirstPartLost", 3, 1, 300001, {{0, -1}}, 1},
        TRecoveryCase{"MiddlePartDamaged", 5, 2, 500003, {{2, 77777}}, 1},
        TRecoveryCase{"ShortLastPartLostAndAnotherDamaged", 4, 2, 400005, {{3, -1}, {1, 5}}, 2},
        TRecoveryCase{"RecoveryFileLostWithAPart", 3, 2, 300001, {{3, -1}, {1, -1}}, 2},
        TRecoveryCase{"RecoveryFileDamaged", 3, 1, 300001, {{3, 1000}}, 1},
        TRecoveryCase{"ScatteredBlocksInDifferentRows",
                      3,
                      1,
                      7 * MiB + 11,
                      {{0, 10}, {1, MiB + 10}, {2, 2 * MiB + 10}},
                      1},
        TRecoveryCase{"FiftyPartsEightLost",
                      50,
                      8,
                      50 * 4099 + 7,
                      {{0, -1}, {7, -1}, {13, -1}, {21, -1}, {30, 9}, {38, -1}, {45, -1}, {49, -1}},
                      8},
        TRecoveryCase{"OneMoreLossThanRecoveryFiles", 4, 1, 400005, {{0, -1}, {2, 100}}, 2},
        TRecoveryCase{"SameRowDamagedTwice", 3, 1, 7 * MiB + 11, {{0, 10}, {1, 20}}, 2},
        // The pass over the rows meets damage in a second file after it has begun rebuilding
        // the lost part: that file is rewritten too, its earlier rows as they were.
        TRecoveryCase{"LostPartThenAnotherDamagedInALaterRow",
                      3,
                      2,
                      7 * MiB + 11,
                      {{0, -1}, {1, 2 * MiB + 10}},
                      2},
        TRecoveryCase{"LostPartThenARecoveryFileDamagedInALaterRow",
                      3,
                      2,
                      7 * MiB + 11,
                      {{1, -1}, {4, 64 + MiB + 10}},
                      2},
        // The recovery block the join first reads for the lost part's row is itself damaged
        // (past the 64-byte header): the row is rebuilt from the other recovery file.
        TRecoveryCase{"LostPartAndARecoveryBlockOfItsRow", 4, 2, 400005, {{0, -1}, {4, 74}}, 2}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Runs on a bare temporary directory.
class CliRenamedPartTest : public ::testing::Test {
protected:
    TCliResult Run(const std::vector<std::string>& Args) { return RunCli(Args, Dir.Path()); }
    TTempDir Dir;
};

TEST_F(CliRenamedPartTest, ARenamedPartIsFoundByContentAndALostOneRebuilt) {
    const std::string source = Pattern(300001);
    WriteFile(Dir / "data.bin", source);
    fs::create_directory(Dir / "proj");
    fs::create_directory(Dir / "elsewhere");
    fs::create_directory(Dir / "out");
    ASSERT_EQ(Run({"slice", "data.bin", "-n", "3", "-r", "1", "-p", "proj/data"}).ExitCode, 0);
    fs::rename(Dir / "proj/data(part 1 of 3 ).spt", Dir / "proj/download (1).bin");
    fs::rename(Dir / "proj/data(part 2 of 3 ).spt", Dir / "elsewhere/p2");
    fs::remove(Dir / "proj/data(part 3 of 3 ).spt");

    // Without the other directory two parts are lost and one recovery file is not enough.
    EXPECT_EQ(Run({"splice", "proj/data.spr", "-o", "."}).ExitCode, 1);
    EXPECT_FALSE(Exists(Dir / "data.bin.new"));

    fs::remove(Dir / "data.bin");
    const TCliResult join = Run({"splice", "proj/data.spr", "-o", ".", "--parts-dir", "elsewhere"});
    EXPECT_EQ(join.ExitCode, 0) << join.Err;
    EXPECT_EQ(ReadFile(Dir / "data.bin"), source);
    EXPECT_NE(join.Out.find("найдена под именем " + Dir / "proj/download (1).bin"),
              std::string::npos)
        << join.Out;
    EXPECT_NE(join.Out.find("найдена под именем " + Dir / "elsewhere/p2"), std::string::npos);

    const TCliResult repair = Run({"repair", "proj/data.spr", "--parts-dir", "elsewhere"});
    EXPECT_EQ(repair.ExitCode, 0) << repair.Err;
    EXPECT_EQ(Run({"verify", "proj/data.spr"}).ExitCode, 0);
}

} // namespace

namespace {

TEST_F(CliRenamedPartTest, AnExistingRecoveryFileIsAnOutputAskedAbout) {
    WriteFile(Dir / "data.bin", Pattern(300001));
    WriteFile(Dir / "dataBin.spr.rec2", "someone's file");
    const TCliResult refused = Run({"slice", "data.bin", "-n", "3", "-r", "2"});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Err.find("dataBin.spr.rec2"), std::string::npos) << refused.Err;
    EXPECT_EQ(ReadFile(Dir / "dataBin.spr.rec2"), "someone's file");
    EXPECT_EQ(Dir.Entries(), (std::vector<std::string>{"data.bin", "dataBin.spr.rec2"}));

    EXPECT_EQ(Run({"slice", "data.bin", "-n", "3", "-r", "2", "-f"}).ExitCode, 0);
    EXPECT_EQ(RunProgram({"sha256sum", "-c", "--quiet", "dataBin.spr.sha256"}, Dir.Path()).ExitCode,
              0);
}

TEST_F(CliRenamedPartTest, AFullDiskWhileWritingRecoveryLeavesOnlyTheSource) {
    // Parts of 1 MiB fit under the limit; the recovery file, a part's size plus its header,
    // does not.
    WriteFile(Dir / "data.bin", Pattern(3 * MiB));
    const TCliResult r = RunCli({"slice", "data.bin", "-n", "3", "-r", "1"}, Dir.Path(), MiB + 16);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("Разделение файла прервано"), std::string::npos) << r.Err;
    // The lane that writes the recovery file fails; the parts' lanes stop without a word.
    const std::size_t named = r.Err.find("dataBin.spr.rec1");
    EXPECT_NE(named, std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("dataBin.spr.rec1", named + 1), std::string::npos) << r.Err;
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"data.bin"});
}

} // namespace
