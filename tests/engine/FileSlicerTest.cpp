#include "FileSlicer.h"
#include "BlockFile.h"
#include "Errors.h"
#include "OneProcessor.h"
#include "ProgressPercent.h"
#include "ProjectFile.h"
#include "RecordingHooks.h"
#include "RunAsNobody.h"
#include "TestFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <regex>
#include <stop_token>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

// Slices Bytes, stored as dir/"source.bin", into Parts parts.
TRunResult Slice(const TTempDir& Dir, const std::string& Bytes, int Parts, TFileSlicer& Slicer,
                 std::stop_token Stop = {}) {
    WriteFile(Dir / "source.bin", Bytes);
    Slicer.SetFileName(Dir / "source.bin");
    Slicer.SetPartsCount(Parts);
    return Slicer.SliceFile(std::move(Stop));
}

// The default disk buffer and the step of writes sent to the disk (BlockFile.cpp).
constexpr std::int64_t DiskBuffer = 256 * 1024;
constexpr std::int64_t WritebackStep = 8 << 20;

struct TSliceCase {
    const char* Name;
    std::int64_t Size;
    int Parts;
    std::int64_t PartSize;
    std::vector<std::int64_t> PartSizes;
    std::size_t DiskBuffer; // 0: the default
};

class SliceFileTest : public testing::TestWithParam<TSliceCase> {
protected:
    void TearDown() override { SetDiskBufferSize(0); }
};

TEST_P(SliceFileTest, CutsTheSourceIntoOrderedParts) {
    const TSliceCase& c = GetParam();
    SetDiskBufferSize(c.DiskBuffer);
    TTempDir dir;
    const std::string source = Pattern(c.Size);
    TRecordingHooks hooks;
    TFileSlicer slicer;
    std::vector<int> progress;
    slicer.SetOnProgress([&](TFileSlicer& s) { progress.push_back(s.Progress()); });

    ASSERT_EQ(Slice(dir, source, c.Parts, slicer), TRunResult::Done);

    EXPECT_EQ(slicer.PartSize(), c.PartSize);
    const TProject project = ReadProject(dir / "sourceBin.spr");
    EXPECT_EQ(project.FileName, "source.bin");
    EXPECT_EQ(project.FileSize, c.Size);
    ASSERT_EQ(project.PartNames.size(), c.PartSizes.size());
    std::string joined;
    for (std::size_t i = 0; i < c.PartSizes.size(); ++i) {
        const std::string part = ReadFile(project.PartNames[i]);
        EXPECT_EQ(static_cast<std::int64_t>(part.size()), c.PartSizes[i]) << "part " << i + 1;
        joined += part;
    }
    EXPECT_EQ(joined, source);
    ASSERT_FALSE(progress.empty());
    EXPECT_GE(progress.size(), c.PartSizes.size()) << "a report per part, also an empty one";
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(hooks.Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SliceFileTest,
    testing::Values(TSliceCase{"TenBytesInThree", 10, 3, 4, {4, 4, 2}, 0},
                    TSliceCase{"TenBytesInSix", 10, 6, 2, {2, 2, 2, 2, 2, 0}, 0},
                    TSliceCase{"ThreeBytesInFifty", 3, 50, 1,
                               [] {
                                   std::vector<std::int64_t> sizes(50, 0);
                                   sizes[0] = sizes[1] = sizes[2] = 1;
                                   return sizes;
                               }(),
                               0},
                    TSliceCase{"ExactMultipleOfTheDiskBuffer",
                               3 * DiskBuffer,
                               3,
                               DiskBuffer,
                               {DiskBuffer, DiskBuffer, DiskBuffer},
                               0},
                    TSliceCase{"PartsEndOnTheWritebackStep",
                               2 * WritebackStep,
                               2,
                               WritebackStep,
                               {WritebackStep, WritebackStep},
                               1 << 20},
                    TSliceCase{"PartsCrossTheWritebackStep",
                               2 * WritebackStep + 2,
                               2,
                               WritebackStep + 1,
                               {WritebackStep + 1, WritebackStep + 1},
                               4099},
                    TSliceCase{"EmptySource", 0, 4, 0, {0, 0, 0, 0}, 0},
                    TSliceCase{
                        "ManyBlocksOneByteDiskBuffer", 40000, 3, 13334, {13334, 13334, 13332}, 1},
                    TSliceCase{"ManyBlocksOddDiskBuffer",
                               100001,
                               7,
                               14286,
                               {14286, 14286, 14286, 14286, 14286, 14286, 14285},
                               4099}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FileSlicer, WritesTheProjectFileByteForByte) {
    TTempDir dir;
    WriteFile(dir / "Documents.zip", Pattern(3540 * 1024));
    TFileSlicer slicer;
    slicer.SetFileName(dir / "Documents.zip");
    EXPECT_EQ(slicer.ProjectFileName(), dir / "DocumentsZip.spr");
    slicer.SetPartsCount(3);
    EXPECT_EQ(slicer.PartSize(), 1180 * 1024);
    ASSERT_EQ(slicer.SliceFile(), TRunResult::Done);
    EXPECT_EQ(ReadFile(dir / "DocumentsZip.spr"), "Documents.zip\r\n3624960\r\n"
                                                  "DocumentsZip(part 1 of 3 ).spt\r\n"
                                                  "DocumentsZip(part 2 of 3 ).spt\r\n"
                                                  "DocumentsZip(part 3 of 3 ).spt\r\n");
}

TEST(FileSlicer, ChoosingASourceResetsCountAndProjectName) {
    TTempDir dir;
    WriteFile(dir / "a.txt", Pattern(10));
    WriteFile(dir / "b.dat", Pattern(9));
    TRecordingHooks hooks;
    TFileSlicer slicer;
    slicer.SetFileName(dir / "a.txt");
    slicer.SetPartsCount(3);
    slicer.SetProjectFileName(dir / "backup.SPR");
    EXPECT_EQ(slicer.ProjectFileName(), dir / "backup.SPR.spr");

    slicer.SetFileName(dir / "missing");
    EXPECT_EQ(slicer.FileName(), dir / "a.txt");
    EXPECT_EQ(slicer.PartsCount(), 3);

    slicer.SetFileName(dir / "b.dat");
    EXPECT_EQ(slicer.PartsCount(), 2);
    EXPECT_EQ(slicer.PartSize(), 5);
    EXPECT_EQ(slicer.ProjectFileName(), dir / "bDat.spr");
    EXPECT_TRUE(hooks.Messages.empty());
}

TEST(FileSlicer, WithoutASourceDoesNothing) {
    TFileSlicer slicer;
    EXPECT_EQ(slicer.SliceFile(), TRunResult::NotDone);
}

struct TStopCase {
    const char* Name;
    std::size_t DiskBuffer; // 0: the default
    bool FromAnotherThread; // the stop is requested by another thread, as a window's Cancel
};

class SliceStopTest : public testing::TestWithParam<TStopCase> {
protected:
    void TearDown() override { SetDiskBufferSize(0); }
};

// The stop comes once the copy is past part 1 of 3 and acts after the blocks in hand (the lanes
// may have copied more meanwhile): no further report, and nothing of the run is left, no
// checksum file either.
TEST_P(SliceStopTest, DuringPartTwoLeavesNothing) {
    const TStopCase& c = GetParam();
    SetDiskBufferSize(c.DiskBuffer);
    TTempDir dir;
    TRecordingHooks hooks;
    TFileSlicer slicer;
    std::vector<int> progress;
    std::stop_source stop;
    slicer.SetOnProgress([&](TFileSlicer& s) {
        progress.push_back(s.Progress());
        if (s.Progress() <= 34 || stop.stop_requested())
            return;
        if (c.FromAnotherThread)
            std::thread([&stop] { stop.request_stop(); }).join();
        else
            stop.request_stop();
    });
    EXPECT_EQ(Slice(dir, Pattern(3 << 20), 3, slicer, stop.get_token()), TRunResult::Cancelled);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"source.bin"});
    ASSERT_FALSE(progress.empty());
    EXPECT_GT(progress.back(), 34);
    EXPECT_EQ(std::count_if(progress.begin(), progress.end(), [](int p) { return p > 34; }), 1)
        << "no report after the one the stop came in";
}

INSTANTIATE_TEST_SUITE_P(Stops, SliceStopTest,
                         testing::Values(TStopCase{"DefaultBlocks", 0, false},
                                         TStopCase{"SmallOddBlocks", 4099, false},
                                         TStopCase{"FromAnotherThread", 0, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FileSlicer, RefusesToWriteOverItsSource) {
    TTempDir dir;
    WriteFile(dir / "data.spr", Pattern(100));
    ASSERT_EQ(::link((dir / "data.spr").c_str(), (dir / "copy.bin").c_str()), 0);
    TFileSlicer slicer;
    slicer.SetFileName(dir / "copy.bin");
    slicer.SetProjectFileName(dir / "data.spr"); // another path to the same file
    EXPECT_THROW(slicer.CheckOutputIsNotSource(), EEngineError);
    EXPECT_THROW(slicer.SliceFile(), EEngineError);
    EXPECT_EQ(ReadFile(dir / "copy.bin"), Pattern(100));
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"copy.bin", "data.spr"}));

    // Replacing an existing project would delete the parts it lists.
    WriteFile(dir / "old.spr", "x\r\n10\r\ncopy.bin\r\n");
    slicer.SetProjectFileName(dir / "old.spr");
    EXPECT_THROW(slicer.CheckOutputIsNotSource(), EEngineError);

    WriteFile(dir / "p(part 2 of 2 ).spt", Pattern(10));
    slicer.SetFileName(dir / "p(part 2 of 2 ).spt");
    slicer.SetProjectFileName(dir / "p.spr");
    EXPECT_THROW(slicer.SliceFile(), EEngineError);
    EXPECT_EQ(ReadFile(dir / "p(part 2 of 2 ).spt"), Pattern(10));
    EXPECT_FALSE(FileExists(dir / "p.spr"));
    EXPECT_TRUE(FileExists(dir / "old.spr"));
}

TEST(FileSlicer, AnUnreadableSourceFailsAndLeavesNothing) {
    TTempDir dir;
    TFileSlicer slicer;
    WriteFile(dir / "source.bin", Pattern(100));
    slicer.SetFileName(dir / "source.bin");
    DeleteFile(dir / "source.bin");
    EXPECT_THROW(slicer.SliceFile(), EInOutError);
    EXPECT_TRUE(dir.Entries().empty());
}

// A full disk: the slice runs in a child whose file-size limit is below the part size.
TEST(FileSlicer, AFullDiskLeavesNothingAndNamesTheFile) {
    TTempDir dir;
    WriteFile(dir / "source.bin", Pattern(100000));
    const std::string report = RunWithFileSizeLimit(30000, [&] {
        TFileSlicer slicer;
        slicer.SetFileName(dir / "source.bin");
        slicer.SliceFile();
    });
    EXPECT_EQ(report, dir / "sourceBin(part 1 of 2 ).spt: Файл слишком велик");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"source.bin"});
}

// The descriptor limit that leaves Count descriptors free, whatever is open below it (a test
// runner may pass on descriptors of its own, not always the lowest).
rlim_t LimitLeavingFree(int Count) {
    int fd = 0;
    for (int free = 0; free < Count; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            ++free;
    return static_cast<rlim_t>(fd);
}

// Out of descriptors mid-run: the slice runs in a child that may open only a few more files
// than it has open, so that a part some way into the run cannot be created. The child runs on
// one processor, so on one lane, which creates the parts in order: on several, a lane held up
// before creating part 1 can find the descriptors spent by the parts the others went on to.
TEST(FileSlicer, APartThatCannotBeCreatedMidRunIsNamedAndNothingIsLeft) {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' runtime opens a pipe of its own to check an object's type: with every
    // descriptor spent it reports the error object being made as invalid and ends the run.
    GTEST_SKIP() << "the sanitizer runtime needs free descriptors of its own";
#endif
    TTempDir dir;
    WriteFile(dir / "source.bin", Pattern(40 * 1000));
    const std::string report = ReportFromChild(
        [] {
            const rlim_t most = LimitLeavingFree(12);
            const rlimit limit{most, most};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        },
        [&] {
            const TOneProcessor one;
            TFileSlicer slicer;
            slicer.SetFileName(dir / "source.bin");
            slicer.SetPartsCount(40);
            slicer.SliceFile();
            return std::string("no error");
        },
        false);
    std::smatch part;
    ASSERT_TRUE(std::regex_match(
        report, part,
        std::regex(".*/sourceBin\\(part ([0-9]+) of 40 \\)\\.spt: " + SystemErrorText(EMFILE))))
        << report;
    EXPECT_GT(std::stoi(part[1]), 1);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"source.bin"});
}

TEST(FileSlicer, ASourceThatShrankFailsAndLeavesNothing) {
    TTempDir dir;
    WriteFile(dir / "source.bin", Pattern(20000));
    TFileSlicer slicer;
    slicer.SetFileName(dir / "source.bin");
    WriteFile(dir / "source.bin", Pattern(5000));
    EXPECT_THROW(slicer.SliceFile(), EEngineError);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"source.bin"});
}

class SliceProgressTest : public testing::Test {
protected:
    void TearDown() override { SetDiskBufferSize(0); }
};

TEST_F(SliceProgressTest, IsRoundedHalfToEvenAndASourceMayBeReadOnly) {
    TTempDir dir;
    WriteFile(dir / "source.bin", Pattern(65536));
    SetReadOnly(dir / "source.bin", true);
    TFileSlicer slicer;
    std::vector<int> progress;
    slicer.SetOnProgress([&](TFileSlicer& s) { progress.push_back(s.Progress()); });
    slicer.SetFileName(dir / "source.bin");
    ASSERT_EQ(slicer.SliceFile(), TRunResult::Done);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    // Eighths of the source: every eighth is a possible report.
    std::vector<int> eighths;
    for (int k = 1; k <= 8; ++k)
        eighths.push_back(ProgressPercent(8192 * k, 65536));
    EXPECT_EQ(eighths, (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 100}));
}

} // namespace
