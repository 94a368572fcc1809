// The checksum file a slice writes beside its project: its bytes against digests computed
// here, the real sha256sum, and what is left when the run fails at the last step.
#include "BlockFile.h"
#include "ChecksumFile.h"
#include "Errors.h"
#include "FileSlicer.h"
#include "RunProgram.h"
#include "Sha256.h"
#include "TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {


struct TChecksumCase {
    const char* Name;
    std::int64_t Size;
    int Parts;
    std::size_t DiskBuffer; // 0: the default
};

class SliceChecksumTest : public testing::TestWithParam<TChecksumCase> {
protected:
    void TearDown() override { SetDiskBufferSize(0); }
};

// One line per part: the digest of the source's bytes that part holds, two spaces, the
// part's name, LF.
TEST_P(SliceChecksumTest, HoldsTheDigestOfEachPart) {
    const TChecksumCase& c = GetParam();
    SetDiskBufferSize(c.DiskBuffer);
    TTempDir dir;
    const std::string source = Pattern(c.Size);
    WriteFile(dir / "source.bin", source);
    TFileSlicer slicer;
    slicer.SetFileName(dir / "source.bin");
    slicer.SetPartsCount(c.Parts);
    ASSERT_EQ(slicer.SliceFile(), TRunResult::Done);

    std::string expected;
    for (int i = 0; i < c.Parts; ++i) {
        const auto from = std::min<std::size_t>(source.size(), i * slicer.PartSize());
        const std::string part = source.substr(from, slicer.PartSize());
        expected += Sha256Hex(part) + "  sourceBin(part " + std::to_string(i + 1) + " of " +
                    std::to_string(c.Parts) + " ).spt\n";
    }
    EXPECT_EQ(ReadFile(dir / "sourceBin.spr.sha256"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SliceChecksumTest,
    testing::Values(TChecksumCase{"EmptyLastPart", 10, 6, 0}, TChecksumCase{"EmptySource", 0, 3, 0},
                    TChecksumCase{"SeveralBlocksPerPart", 600 * 1024 + 7, 2, 0},
                    TChecksumCase{"SmallOddBlocks", 100001, 7, 4099},
                    TChecksumCase{"OneByteBlocks", 3000, 3, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SliceChecksum, AnEmptyPartHasTheDigestOfNothing) {
    TTempDir dir;
    WriteFile(dir / "source.bin", "ab");
    TFileSlicer slicer;
    slicer.SetFileName(dir / "source.bin");
    slicer.SetPartsCount(3);
    ASSERT_EQ(slicer.SliceFile(), TRunResult::Done);
    const std::string text = ReadFile(dir / "sourceBin.spr.sha256");
    EXPECT_NE(text.find(EmptyDigest + "  sourceBin(part 3 of 3 ).spt\n"), std::string::npos)
        << text;
}

// The real tool, run in the project's directory, accepts the file and names a changed part
// (--quiet: only failures are printed, in any locale's words).
TEST(SliceChecksum, PassesSha256sumCheck) {
    TTempDir dir;
    WriteFile(dir / "Мой архив.zip", Pattern(700000));
    TFileSlicer slicer;
    slicer.SetFileName(dir / "Мой архив.zip");
    slicer.SetPartsCount(3);
    ASSERT_EQ(slicer.SliceFile(), TRunResult::Done);
    const std::vector<std::string> check{"sha256sum", "--check", "--strict", "--quiet",
                                         "Мой архивZip.spr.sha256"};
    const TProgramResult sound = RunProgram(check, dir.Path());
    EXPECT_EQ(sound.ExitCode, 0) << sound.Output;
    EXPECT_EQ(sound.Output, "");

    const std::string part2 = dir / "Мой архивZip(part 2 of 3 ).spt";
    std::string bytes = ReadFile(part2);
    bytes[1000] ^= 0x01;
    WriteFile(part2, bytes);
    const TProgramResult damaged = RunProgram(check, dir.Path());
    EXPECT_EQ(damaged.ExitCode, 1) << damaged.Output;
    EXPECT_NE(damaged.Output.find("(part 2 of 3 ).spt"), std::string::npos) << damaged.Output;
    EXPECT_EQ(damaged.Output.find("(part 1 of 3 ).spt"), std::string::npos) << damaged.Output;
    EXPECT_EQ(damaged.Output.find("(part 3 of 3 ).spt"), std::string::npos) << damaged.Output;
}

struct TLastStepCase {
    const char* Name;
    const char* Blocked; // the name a directory takes while the run copies
};

class SliceLastStepTest : public testing::TestWithParam<TLastStepCase> {};

// Naming the outputs fails at the checksum file or at the project file: the run raises naming
// it and withdraws every name it gave; only what stood there before is left.
TEST_P(SliceLastStepTest, FailingToNameAnOutputLeavesNothing) {
    const TLastStepCase& c = GetParam();
    TTempDir dir;
    WriteFile(dir / "source.bin", Pattern(30000));
    TFileSlicer slicer;
    slicer.SetFileName(dir / "source.bin");
    slicer.SetPartsCount(3);
    slicer.SetOnProgress([&](TFileSlicer&) { fs::create_directories(dir / c.Blocked); });
    try {
        slicer.SliceFile();
        FAIL() << "no error raised";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Path(), dir / c.Blocked);
    }
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"source.bin", c.Blocked}));
    EXPECT_TRUE(fs::is_empty(dir / c.Blocked));
}

INSTANTIATE_TEST_SUITE_P(Steps, SliceLastStepTest,
                         testing::Values(TLastStepCase{"ChecksumFile", "sourceBin.spr.sha256"},
                                         TLastStepCase{"ProjectFile", "sourceBin.spr"}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
