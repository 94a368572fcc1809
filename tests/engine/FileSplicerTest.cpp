#include "FileSplicer.h"
#include "Errors.h"
#include "FileService.h"
#include "FileSlicer.h"
#include "RecordingHooks.h"
#include "TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A project sliced from Bytes: dir/"Мой файл.bin" into dir/"Мой файлBin.spr" and its parts.
std::string MakeProject(const TTempDir& Dir, const std::string& Bytes, int Parts) {
    WriteFileBytes(Dir / "Мой файл.bin", Bytes);
    TFileSlicer slicer;
    slicer.SetFileName(Dir / "Мой файл.bin");
    slicer.SetPartsCount(Parts);
    if (slicer.SliceFile() != TRunResult::Done)
        throw std::runtime_error("slicing failed");
    return slicer.ProjectFileName();
}

struct TRoundTripCase {
    const char* Name;
    std::int64_t Size;
    int Parts;
    std::size_t DiskBuffer;
};

class RoundTripTest : public testing::TestWithParam<TRoundTripCase> {
protected:
    void TearDown() override { SetDiskBufferSize(0); }
};

TEST_P(RoundTripTest, GivesBackTheOriginal) {
    SetDiskBufferSize(GetParam().DiskBuffer);
    TTempDir dir;
    const std::string original = PatternBytes(GetParam().Size);
    const std::string project = MakeProject(dir, original, GetParam().Parts);
    std::filesystem::create_directory(dir / "out");

    TRecordingHooks hooks;
    TFileSplicer splicer;
    std::vector<int> progress;
    splicer.SetOnProgress([&](TFileSplicer& s) { progress.push_back(s.Progress()); });
    splicer.SetProjectFileName(project);
    EXPECT_EQ(splicer.FileName(), "Мой файл.bin");
    EXPECT_EQ(splicer.FileSize(), GetParam().Size);
    EXPECT_EQ(splicer.OutputDir(), dir.Path());
    splicer.SetOutputDir(dir / "out");
    ASSERT_EQ(splicer.SpliceFile(), TRunResult::Done);

    EXPECT_EQ(ReadFileBytes(dir / "out/Мой файл.bin"), original);
    EXPECT_EQ(std::filesystem::directory_iterator(dir / "out")->path().filename(), "Мой файл.bin");
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(hooks.Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, RoundTripTest,
                         testing::Values(TRoundTripCase{"TenBytesInThree", 10, 3, 0},
                                         TRoundTripCase{"WithEmptyParts", 3, 50, 0},
                                         TRoundTripCase{"Empty", 0, 2, 0},
                                         TRoundTripCase{"BlocksAcrossParts", 50000, 7, 0},
                                         TRoundTripCase{"TinyDiskBuffer", 50000, 7, 3}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FileSplicer, ReportsEachMissingPartAndDoesNothing) {
    TTempDir dir;
    const std::string project = MakeProject(dir, PatternBytes(10), 4);
    DeleteFile(dir / "Мой файлBin(part 2 of 4 ).spt");
    DeleteFile(dir / "Мой файлBin(part 4 of 4 ).spt");
    DeleteFile(dir / "Мой файл.bin");

    TRecordingHooks hooks;
    TFileSplicer splicer;
    splicer.SetProjectFileName(project);
    EXPECT_EQ(hooks.Messages, (std::vector<TRecordedMessage>{
                                  {"Файл " + dir / "Мой файлBin(part 2 of 4 ).spt" + " не найден",
                                   TMessageKind::Error},
                                  {"Файл " + dir / "Мой файлBin(part 4 of 4 ).spt" + " не найден",
                                   TMessageKind::Error}}));
    EXPECT_EQ(splicer.FilesFound(), (TFilesFound{true, false, true, false}));
    EXPECT_EQ(splicer.SpliceFile(), TRunResult::NotDone);
    EXPECT_FALSE(FileExists(dir / "Мой файл.bin"));
}

TEST(FileSplicer, IgnoresWhatIsNotAnExistingSprFile) {
    TTempDir dir;
    const std::string project = MakeProject(dir, PatternBytes(10), 2);
    std::filesystem::copy_file(project, dir / "x.SPR");
    TFileSplicer splicer;
    splicer.SetProjectFileName(dir / "x.SPR");
    splicer.SetProjectFileName(dir / "none.spr");
    EXPECT_EQ(splicer.ProjectFileName(), "");
    EXPECT_EQ(splicer.SpliceFile(), TRunResult::NotDone);
}

TEST(FileSplicer, OutputDirectoryEndsWithASlash) {
    TFileSplicer splicer;
    splicer.SetOutputDir("/tmp/out");
    EXPECT_EQ(splicer.OutputDir(), "/tmp/out/");
    splicer.SetOutputDir("/tmp/out/");
    EXPECT_EQ(splicer.OutputDir(), "/tmp/out/");
    splicer.SetOutputDir("/");
    EXPECT_EQ(splicer.OutputDir(), "/");
}

TEST(FileSplicer, AMalformedProjectKeepsThePreviousOneWhole) {
    TTempDir dir;
    const std::string good = MakeProject(dir, PatternBytes(10), 2);
    WriteFileBytes(dir / "bad.spr", "../../etc/cron.d/x\r\n10\r\na.spt\r\n");
    TRecordingHooks hooks;
    TFileSplicer splicer;
    splicer.SetProjectFileName(good);
    splicer.SetOutputDir(dir / "elsewhere");
    EXPECT_THROW(splicer.SetProjectFileName(dir / "bad.spr"), EEngineError);
    EXPECT_EQ(hooks.Messages,
              (std::vector<TRecordedMessage>{
                  {"Ошибка при чтении файла проекта: " + dir / "bad.spr", TMessageKind::Error}}));
    EXPECT_EQ(splicer.ProjectFileName(), good);
    EXPECT_EQ(splicer.FileName(), "Мой файл.bin");
    EXPECT_EQ(splicer.PartNames().size(), 2u);
    EXPECT_EQ(splicer.OutputDir(), dir / "elsewhere/");
}

// An old target with these bytes must survive a stopped or failed join unchanged.
class FailedSpliceTest : public testing::Test {
protected:
    void SetUp() override {
        project = MakeProject(dir, PatternBytes(3 * 4 * 8192), 3);
        WriteFileBytes(dir / "Мой файл.bin", "old contents");
        splicer.SetProjectFileName(project);
    }
    void ExpectOldTargetOnly() {
        EXPECT_EQ(ReadFileBytes(dir / "Мой файл.bin"), "old contents");
        EXPECT_EQ(dir.Entries().size(), 6u)
            << "project, checksum file, three parts and the old target only";
    }

    TTempDir dir;
    std::string project;
    TRecordingHooks hooks;
    TFileSplicer splicer;
};

TEST_F(FailedSpliceTest, StopDuringThePartTwoKeepsTheOldTarget) {
    int calls = 0;
    splicer.SetOnProgress([&](TFileSplicer& s) {
        if (++calls == 6)
            s.Cancel();
    });
    EXPECT_EQ(splicer.SpliceFile(), TRunResult::Cancelled);
    EXPECT_EQ(calls, 6);
    ExpectOldTargetOnly();
}

TEST_F(FailedSpliceTest, APartRemovedAfterLoadingFailsCleanly) {
    DeleteFile(dir / "Мой файлBin(part 3 of 3 ).spt");
    try {
        splicer.SpliceFile();
        FAIL() << "no error raised";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Path(), dir / "Мой файлBin(part 3 of 3 ).spt");
    }
    EXPECT_EQ(ReadFileBytes(dir / "Мой файл.bin"), "old contents");
    EXPECT_EQ(dir.Entries().size(), 5u);
}

TEST_F(FailedSpliceTest, ASizeMismatchIsAFailure) {
    WriteFileBytes(dir / "Мой файлBin(part 2 of 3 ).spt", "short");
    try {
        splicer.SpliceFile();
        FAIL() << "no error raised";
    } catch (const EEngineError& error) {
        EXPECT_NE(std::string(error.what()).find("не совпадает с размером, указанным в проекте"),
                  std::string::npos);
    }
    ExpectOldTargetOnly();
}

TEST_F(FailedSpliceTest, ReplacesTheTargetWithAFreshFileKeepingItsMode) {
    ::chmod((dir / "Мой файл.bin").c_str(), 0640);
    struct stat before {};
    ASSERT_EQ(::stat((dir / "Мой файл.bin").c_str(), &before), 0);
    const mode_t oldMask = ::umask(077);
    const TRunResult result = splicer.SpliceFile();
    ::umask(oldMask);
    ASSERT_EQ(result, TRunResult::Done);
    EXPECT_EQ(ReadFileBytes(dir / "Мой файл.bin"), PatternBytes(3 * 4 * 8192));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "Мой файл.bin").c_str(), &st), 0);
    EXPECT_NE(st.st_ino, before.st_ino) << "a fresh file, not the old one rewritten";
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.Entries().size(), 6u) << "no temporary or lock file left";
}

TEST_F(FailedSpliceTest, PartsLongerThanTheRecordedSizeFailAtOnce) {
    WriteFileBytes(dir / "Мой файлBin(part 1 of 3 ).spt", PatternBytes(1 << 20));
    std::vector<int> progress;
    splicer.SetOnProgress([&](TFileSplicer& s) { progress.push_back(s.Progress()); });
    EXPECT_THROW(splicer.SpliceFile(), EEngineError);
    EXPECT_EQ(progress.size(), 12u) << "stops at the block that passes the recorded size";
    EXPECT_LE(progress.back(), 100);
    ExpectOldTargetOnly();
}

TEST_F(FailedSpliceTest, AFullDiskKeepsTheOldTarget) {
    const std::string report = RunWithFileSizeLimit(40000, [&] { splicer.SpliceFile(); });
    EXPECT_NE(report.find("Файл слишком велик"), std::string::npos) << report;
    ExpectOldTargetOnly();
}

TEST_F(FailedSpliceTest, RefusesATargetThatIsPartOfTheProject) {
    WriteFileBytes(project, "Мой файлBin(part 2 of 3 ).spt\r\n98304\r\n"
                            "Мой файлBin(part 1 of 3 ).spt\r\nМой файлBin(part 2 of 3 ).spt\r\n"
                            "Мой файлBin(part 3 of 3 ).spt\r\n");
    splicer.SetProjectFileName(project);
    EXPECT_THROW(splicer.SpliceFile(), EEngineError);
    EXPECT_EQ(ReadFileBytes(dir / "Мой файлBin(part 2 of 3 ).spt"),
              PatternBytes(98304).substr(32768, 32768));
    ExpectOldTargetOnly();
}

TEST(FileSplicer, ARecordedSizeOfZeroWithoutPartsGivesAnEmptyFile) {
    TTempDir dir;
    WriteFileBytes(dir / "p.spr", "empty.bin\r\n0\r\n");
    TFileSplicer splicer;
    splicer.SetProjectFileName(dir / "p.spr");
    ASSERT_EQ(splicer.SpliceFile(), TRunResult::Done);
    EXPECT_EQ(ReadFileBytes(dir / "empty.bin"), "");
}

} // namespace
