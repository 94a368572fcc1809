/*
 * Slices a patterned file into a project, joins it again with TFileSplicer, and checks the bytes,
 * the progress reports, the errors and what is left on disk. The usual path is MakeProject, then a
 * checksum file written or removed, then SetProjectFileName, then SpliceFile. The parts may be
 * changed between these steps, and the step at which that happens decides which check has to catch
 * it. Many tests repeat over CopyPaths, so that each way of moving the bytes keeps the same
 * promises. The disk buffer size outlives a single object, so the fixtures and the setup class
 * reset it when they finish.
 */
#include "FileSplicer.h"
#include "BlockFile.h"
#include "ChecksumFile.h"
#include "Errors.h"
#include "FileSlicer.h"
#include "InProcessFaults.h"
#include "OneProcessor.h"
#include "ProjectFile.h"
#include "RecordingHooks.h"
#include "Sha256.h"
#include "SpliceRun.h"
#include "TestFiles.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

// A project sliced from Bytes: dir/"Мой файл.bin" into dir/"Мой файлBin.spr" and its parts.
std::string MakeProject(const TTempDir& Dir, const std::string& Bytes, int Parts) {
    // The source stays beside the parts, and a join goes to the project's directory by default. A
    // test that does not want it as an existing target must delete it or choose another output
    // directory.
    WriteFile(Dir / "Мой файл.bin", Bytes);
    TFileSlicer slicer;
    slicer.SetFileName(Dir / "Мой файл.bin");
    slicer.SetPartsCount(Parts);
    // GoogleTest's ASSERT macros need a function returning void, so a failed slice is raised as an
    // exception instead.
    if (slicer.SliceFile() != TRunResult::Done)
        throw std::runtime_error("slicing failed");
    return slicer.ProjectFileName();
}

// Writes the checksum file of Project from its parts as they are now.
void WriteChecksums(const std::string& Project) {
    const TProject project = ReadProject(Project);
    // Runs parallel to PartNames: the digest at index i belongs to the part at index i.
    std::vector<std::string> digests;
    for (const std::string& part : project.PartNames)
        digests.push_back(Sha256Hex(ReadFile(part)));
    WriteFile(ChecksumFileName(Project), FormatChecksumFile(project.PartNames, digests));
}

// How a join moves the bytes: inside the kernel, or through the buffer when kernel copying is
// off; with checksums in the project, each part is hashed as the joined file holds it.
struct TCopyPath {
    const char* Name;
    bool Checksums;
    bool InKernel;
    std::size_t DiskBuffer; // 0: the default
};

// Parts of 32768 bytes, as the failure tests use, take eight blocks with a 4096-byte buffer, so
// the loop inside a part is exercised too.
const TCopyPath CopyPaths[] = {
    {"Verified", true, true, 0},
    {"VerifiedSmallBuffer", true, true, 4096},
    {"VerifiedThroughMemory", true, false, 4096},
    {"InKernel", false, true, 0},
    {"ThroughSmallBuffer", false, false, 4096},
};

// Gives the project of Project the checksum file the path needs (written from the parts as
// they are, or removed) and copies as the path does until destroyed.
class TCopyPathSetup {
public:
    // A nonzero DiskBuffer from the test case wins over the path's own: the case with 3 bytes runs
    // with 3 even on a path that asks for 4096.
    TCopyPathSetup(const TCopyPath& Path, std::size_t DiskBuffer = 0) {
        if (!Path.InKernel)
            FNoKernelCopy.emplace();
        SetDiskBufferSize(DiskBuffer ? DiskBuffer : Path.DiskBuffer);
        FChecksums = Path.Checksums;
    }
    ~TCopyPathSetup() { SetDiskBufferSize(0); }
    // A copy's destructor would reset the buffer size while the first object still relies on it.
    TCopyPathSetup(const TCopyPathSetup&) = delete;
    TCopyPathSetup& operator=(const TCopyPathSetup&) = delete;

    // Call it after the last change to the parts that the checksums should accept, and before the
    // project is loaded. The slicer writes a checksum file itself, so a path without checksums has
    // to remove it.
    void Prepare(const std::string& Project) const {
        if (FChecksums)
            WriteChecksums(Project);
        else
            DeleteFile(ChecksumFileName(Project));
    }

private:
    bool FChecksums = false;
    // Filled only for a path without kernel copying, and released together with this object.
    std::optional<TNoKernelCopy> FNoKernelCopy;
};

struct TRoundTripCase {
    const char* Name;
    std::int64_t Size;
    int Parts;
    std::size_t DiskBuffer;
};

class RoundTripTest : public testing::TestWithParam<std::tuple<TRoundTripCase, TCopyPath>> {};

TEST_P(RoundTripTest, GivesBackTheOriginal) {
    const auto& [size, path] = GetParam();
    TTempDir dir;
    const std::string original = Pattern(size.Size);
    const std::string project = MakeProject(dir, original, size.Parts);
    // Made after MakeProject, so the case's buffer size affects the join and not the slicing.
    const TCopyPathSetup setup(path, size.DiskBuffer);
    setup.Prepare(project);
    // The original still lies beside the project; a separate directory keeps it from being the
    // target.
    std::filesystem::create_directory(dir / "out");

    TRecordingHooks hooks;
    TFileSplicer splicer;
    std::vector<int> progress;
    splicer.SetOnProgress([&](TFileSplicer& s) { progress.push_back(s.Progress()); });
    splicer.SetProjectFileName(project);
    // Loading alone must supply the name, the size, the default output directory and whether the
    // join will verify.
    EXPECT_EQ(splicer.FileName(), "Мой файл.bin");
    EXPECT_EQ(splicer.FileSize(), size.Size);
    EXPECT_EQ(splicer.OutputDir(), dir.Path());
    EXPECT_EQ(splicer.Verifies(), path.Checksums);
    splicer.SetOutputDir(dir / "out");
    ASSERT_EQ(splicer.SpliceFile(), TRunResult::Done);

    EXPECT_EQ(ReadFile(dir / "out/Мой файл.bin"), original);
    EXPECT_EQ(std::filesystem::directory_iterator(dir / "out")->path().filename(), "Мой файл.bin");
    // Empty parts report as well: 3 bytes in 50 parts leave 47 of them empty, and at least 50
    // reports are still expected.
    EXPECT_GE(progress.size(), static_cast<std::size_t>(size.Parts)) << "once per part at least";
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // The -1 avoids calling back() on an empty vector and makes the comparison fail instead.
    EXPECT_EQ(progress.empty() ? -1 : progress.back(), 100);
    EXPECT_TRUE(hooks.Messages.empty());
    EXPECT_FALSE(splicer.DamagedPart());
}

// Six sizes on five paths give 30 tests. 50000 bytes in 7 parts makes six of 7143 and a last one
// of 7142, so part borders do not fall on round offsets. The largest case has parts of 4718595 and
// 4718594 bytes.
INSTANTIATE_TEST_SUITE_P(
    Sizes, RoundTripTest,
    testing::Combine(testing::Values(TRoundTripCase{"TenBytesInThree", 10, 3, 0},
                                     TRoundTripCase{"WithEmptyParts", 3, 50, 0},
                                     TRoundTripCase{"Empty", 0, 2, 0},
                                     TRoundTripCase{"BlocksAcrossParts", 50000, 7, 0},
                                     TRoundTripCase{"TinyDiskBuffer", 50000, 7, 3},
                                     TRoundTripCase{"PartsOfSeveralCopies", (9 << 20) + 5, 2, 0}),
                     testing::ValuesIn(CopyPaths)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param).Name;
    });

TEST(FileSplicer, ReportsEachMissingPartAndDoesNothing) {
    TTempDir dir;
    const std::string project = MakeProject(dir, Pattern(10), 4);
    DeleteFile(dir / "Мой файлBin(part 2 of 4 ).spt");
    DeleteFile(dir / "Мой файлBin(part 4 of 4 ).spt");
    // With the original gone, a file of that name at the end could come only from the join.
    DeleteFile(dir / "Мой файл.bin");

    TRecordingHooks hooks;
    TFileSplicer splicer;
    // Missing parts do not make loading fail: the call returns true, and FilesFound tells which
    // parts are there.
    EXPECT_TRUE(splicer.SetProjectFileName(project));
    EXPECT_TRUE(hooks.Messages.empty()); // the engine reports; the rule says it
    // LoadSpliceProject adds the messages to the same load, one for each missing part in project
    // order.
    EXPECT_TRUE(LoadSpliceProject(splicer, project));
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
    const std::string project = MakeProject(dir, Pattern(10), 2);
    // The copy is a valid project, so only its extension can be the cause of the refusal: the
    // match is case-sensitive.
    std::filesystem::copy_file(project, dir / "x.SPR");
    TFileSplicer splicer;
    EXPECT_FALSE(splicer.SetProjectFileName(dir / "x.SPR"));
    EXPECT_FALSE(LoadSpliceProject(splicer, dir / "none.spr"));
    EXPECT_EQ(splicer.ProjectFileName(), "");
    EXPECT_EQ(splicer.SpliceFile(), TRunResult::NotDone);
}

TEST(FileSplicer, OutputDirectoryEndsWithASlash) {
    TFileSplicer splicer;
    splicer.SetOutputDir("/tmp/out");
    EXPECT_EQ(splicer.OutputDir(), "/tmp/out/");
    splicer.SetOutputDir("/tmp/out/");
    EXPECT_EQ(splicer.OutputDir(), "/tmp/out/");
    // The root already ends with a slash and must not become "//".
    splicer.SetOutputDir("/");
    EXPECT_EQ(splicer.OutputDir(), "/");
}

TEST(FileSplicer, AMalformedProjectKeepsThePreviousOneWhole) {
    TTempDir dir;
    const std::string good = MakeProject(dir, Pattern(10), 2);
    // The first line, the name of the file to be joined, contains directories and leads out of the
    // project's folder, which makes the project malformed.
    WriteFile(dir / "bad.spr", "../../etc/cron.d/x\r\n10\r\na.spt\r\n");
    TRecordingHooks hooks;
    TFileSplicer splicer;
    splicer.SetProjectFileName(good);
    splicer.SetOutputDir(dir / "elsewhere");
    EXPECT_THROW(splicer.SetProjectFileName(dir / "bad.spr"), EEngineError);
    EXPECT_TRUE(hooks.Messages.empty());
    // The engine only throws; LoadSpliceProject shows the message and lets the same exception
    // through.
    EXPECT_THROW(LoadSpliceProject(splicer, dir / "bad.spr"), EEngineError);
    EXPECT_EQ(hooks.Messages,
              (std::vector<TRecordedMessage>{
                  {"Ошибка при чтении файла проекта: " + dir / "bad.spr", TMessageKind::Error}}));
    // The good project must still be there in full, including the output directory chosen after it
    // was loaded. New values may therefore replace the old ones only once the whole file has been
    // read.
    EXPECT_EQ(splicer.ProjectFileName(), good);
    EXPECT_EQ(splicer.FileName(), "Мой файл.bin");
    EXPECT_EQ(splicer.PartNames().size(), 2u);
    EXPECT_EQ(splicer.OutputDir(), dir / "elsewhere/");
}

// An old target with these bytes must survive a stopped or failed join unchanged, on every
// path the bytes may take.
class FailedSpliceTest : public testing::TestWithParam<TCopyPath> {
protected:
    void SetUp() override {
        // 3 * 4 * 8192 is 98304 bytes, cut into three parts of 32768.
        project = MakeProject(dir, Pattern(3 * 4 * 8192), 3);
        // This overwrites the slicer's source, which has the name the join will write to, so it
        // now plays the existing target.
        WriteFile(dir / "Мой файл.bin", "old contents");
    }
    // Gives the project, as the test left its parts, the checksum file of the path, and
    // loads it.
    void Load() {
        setup.Prepare(project);
        // Listed after Prepare, which may add or remove the checksum file. A test that deletes a
        // part later must take its name out of this list.
        entries = dir.Entries();
        splicer.SetProjectFileName(project);
    }
    void ExpectOldTargetOnly() {
        EXPECT_EQ(ReadFile(dir / "Мой файл.bin"), "old contents");
        EXPECT_EQ(dir.Entries(), entries) << "no temporary or lock file left";
    }
    std::string Part(int N) const {
        return dir / ("Мой файлBin(part " + std::to_string(N) + " of 3 ).spt");
    }

    TTempDir dir;
    std::string project;
    // Made with the fixture, before SetUp, so here the path's buffer size applies to the slicing
    // as well as to the join.
    const TCopyPathSetup setup{GetParam()};
    std::vector<std::string> entries; // when loaded
    TRecordingHooks hooks;
    TFileSplicer splicer;
};

TEST_P(FailedSpliceTest, StopDuringThePartTwoKeepsTheOldTarget) {
    Load();
    std::vector<int> progress;
    int afterStop = 0;
    std::stop_source stop;
    splicer.SetOnProgress([&](TFileSplicer& s) {
        // This looks at the previous report before the new one is stored. The report that requests
        // the stop is therefore not counted, but one coming after it would be.
        if (!progress.empty() && progress.back() > 33)
            ++afterStop;
        progress.push_back(s.Progress());
        // Part 1 ends at 32768 of 98304 bytes, which is 33 percent, so a larger value means that
        // bytes of a later part are in.
        if (s.Progress() > 33) // past part 1
            stop.request_stop();
    });
    EXPECT_EQ(splicer.SpliceFile(stop.get_token()), TRunResult::Cancelled);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(afterStop, 0);
    ExpectOldTargetOnly();
}

TEST_P(FailedSpliceTest, APartRemovedAfterLoadingFailsCleanly) {
    Load();
    // The part was found at loading, so the failure has to come from the join itself and name this
    // part.
    DeleteFile(Part(3));
    try {
        splicer.SpliceFile();
        FAIL() << "no error raised";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Path(), Part(3));
    }
    EXPECT_EQ(ReadFile(dir / "Мой файл.bin"), "old contents");
    // Entries holds bare names, so the path is reduced to its file name. The deleted part is the
    // one difference allowed.
    entries.erase(std::find(entries.begin(), entries.end(), ExtractFileName(Part(3))));
    EXPECT_EQ(dir.Entries(), entries);
}

// Checksums that match the short part: the size tells.
TEST_P(FailedSpliceTest, ASizeMismatchIsAFailure) {
    // The parts now hold 32768 + 5 + 32768 = 65541 bytes against the recorded 98304. Load comes
    // afterwards, so the digests agree with the short part.
    WriteFile(Part(2), "short");
    Load();
    try {
        splicer.SpliceFile();
        FAIL() << "no error raised";
    } catch (const EEngineError& error) {
        EXPECT_NE(std::string(error.what()).find("не совпадает с размером, указанным в проекте"),
                  std::string::npos);
    }
    ExpectOldTargetOnly();
}

TEST_P(FailedSpliceTest, ReplacesTheTargetWithAFreshFileKeepingItsMode) {
    Load();
    ::chmod((dir / "Мой файл.bin").c_str(), 0640);
    struct stat before {};
    ASSERT_EQ(::stat((dir / "Мой файл.bin").c_str(), &before), 0);
    // A mask of 077 would cut a newly created 0640 file to 0600, so the mode survives only if the
    // join sets it from the old target.
    const mode_t oldMask = ::umask(077);
    const TRunResult result = splicer.SpliceFile();
    ::umask(oldMask);
    ASSERT_EQ(result, TRunResult::Done);
    EXPECT_EQ(ReadFile(dir / "Мой файл.bin"), Pattern(3 * 4 * 8192));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "Мой файл.bin").c_str(), &st), 0);
    EXPECT_NE(st.st_ino, before.st_ino) << "a fresh file, not the old one rewritten";
    // The mask drops the file type bits and keeps the permission bits with setuid, setgid and
    // sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.Entries(), entries) << "no temporary or lock file left";
}

// The error comes while part 1 is copied: part 2, gone meanwhile, is never reached.
TEST_P(FailedSpliceTest, PartsLongerThanTheRecordedSizeFailAtOnce) {
    // Part 1 alone is now 1048576 bytes, well over the 98304 recorded for the whole file.
    WriteFile(Part(1), Pattern(1 << 20));
    Load();
    std::vector<int> progress;
    splicer.SetOnProgress([&](TFileSplicer& s) { progress.push_back(s.Progress()); });
    // Removed after loading, so the loaded project still counts it as present. Reaching it would
    // give an error without the size text expected below.
    DeleteFile(Part(2));
    entries.erase(std::find(entries.begin(), entries.end(), ExtractFileName(Part(2))));
    try {
        splicer.SpliceFile();
        FAIL() << "no error raised";
    } catch (const EEngineError& error) {
        EXPECT_NE(std::string(error.what()).find("не совпадает с размером, указанным в проекте"),
                  std::string::npos);
    }
    EXPECT_TRUE(std::all_of(progress.begin(), progress.end(), [](int p) { return p <= 100; }));
    ExpectOldTargetOnly();
}

TEST_P(FailedSpliceTest, AFullDiskKeepsTheOldTarget) {
    Load();
    // The limit lies between the first part's 32768 bytes and the full 98304, so the joined file
    // cannot be completed.
    const std::string report = RunWithFileSizeLimit(40000, [&] { splicer.SpliceFile(); });
    // The report names the target the user asked for, although the old target is not what was
    // being written.
    EXPECT_EQ(report, dir / "Мой файл.bin" + ": Файл слишком велик");
    ExpectOldTargetOnly();
}

TEST_P(FailedSpliceTest, RefusesATargetThatIsPartOfTheProject) {
    Load();
    // The rewritten project names part 2 both as the file to create and as a part to read. Joining
    // it would replace one of its own inputs.
    WriteFile(project, "Мой файлBin(part 2 of 3 ).spt\r\n98304\r\n"
                       "Мой файлBin(part 1 of 3 ).spt\r\nМой файлBin(part 2 of 3 ).spt\r\n"
                       "Мой файлBin(part 3 of 3 ).spt\r\n");
    splicer.SetProjectFileName(project);
    EXPECT_THROW(splicer.SpliceFile(), EEngineError);
    // Part 2 holds bytes 32768 to 65535 of the pattern and must be unchanged.
    EXPECT_EQ(ReadFile(Part(2)), Pattern(98304).substr(32768, 32768));
    ExpectOldTargetOnly();
}

INSTANTIATE_TEST_SUITE_P(Paths, FailedSpliceTest, testing::ValuesIn(CopyPaths),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FileSplicer, ARecordedSizeOfZeroWithoutPartsGivesAnEmptyFile) {
    TTempDir dir;
    // The project has a name and a size but no part lines. The join must succeed and create the
    // file, not answer NotDone.
    WriteFile(dir / "p.spr", "empty.bin\r\n0\r\n");
    TFileSplicer splicer;
    splicer.SetProjectFileName(dir / "p.spr");
    ASSERT_EQ(splicer.SpliceFile(), TRunResult::Done);
    EXPECT_EQ(ReadFile(dir / "empty.bin"), "");
}

// A part changed after slicing, found while it is copied.
struct TDamageCase {
    const char* Name;
    int Part;            // 1 to 3
    std::int64_t Offset; // of the flipped bit in the part; negative: from its end
    std::size_t DiskBuffer;
};

// A verified project with an old target, one bit of a part flipped.
class DamagedProjectTest : public testing::Test {
protected:
    // The order matters: the digests are taken from intact parts, and the bit is flipped
    // afterwards. Call it before the project is loaded.
    void Make(const TDamageCase& Damage) {
        SetDiskBufferSize(Damage.DiskBuffer);
        project = MakeProject(dir, Pattern(3 * 4 * 8192), 3);
        WriteChecksums(project);
        WriteFile(dir / "Мой файл.bin", "old contents");
        part = dir / ("Мой файлBin(part " + std::to_string(Damage.Part) + " of 3 ).spt");
        std::string bytes = ReadFile(part);
        // A negative offset counts from the end: -1 in a part of 32768 bytes gives index 32767.
        // Flipping one bit leaves the size as it was, so only the checksum can tell.
        bytes[Damage.Offset >= 0 ? Damage.Offset : bytes.size() + Damage.Offset] ^= 0x10;
        WriteFile(part, bytes);
    }
    void TearDown() override { SetDiskBufferSize(0); }

    TTempDir dir;
    std::string project;
    std::string part;
    TRecordingHooks hooks;
    TFileSplicer splicer;
};

class DamagedPartTest : public DamagedProjectTest, public testing::WithParamInterface<TDamageCase> {
protected:
    // The parameter supplies the damage here; a test on the base fixture has to call Make itself.
    void SetUp() override { Make(GetParam()); }
};

TEST_P(DamagedPartTest, IsNamedAndNothingIsJoined) {
    const std::vector<std::string> entries = dir.Entries();
    splicer.SetProjectFileName(project);
    ASSERT_TRUE(splicer.Verifies());
    std::vector<int> progress;
    splicer.SetOnProgress([&](TFileSplicer& s) { progress.push_back(s.Progress()); });
    try {
        // It lives only inside the try block, so the repeated join further down is no longer held
        // to one processor.
        const TOneProcessor oneLane; // parts in order, so none after the damaged one is begun
        splicer.SpliceFile();
        FAIL() << "no error raised";
    } catch (const EEngineError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Файл " + part + " повреждён: контрольная сумма не совпадает");
    }
    // The index counts from zero: damage in part 2 is reported as 1.
    EXPECT_EQ(splicer.DamagedPart(), std::size_t(GetParam().Part - 1));
    ASSERT_FALSE(progress.empty());
    // The bound is the share of the parts up to the damaged one, rounded up: 34 for part 1, 67 for
    // part 2 and 100 for part 3.
    EXPECT_LE(progress.back(), (GetParam().Part * 100 + 2) / 3) << "no part after it read";
    EXPECT_EQ(ReadFile(dir / "Мой файл.bin"), "old contents");
    EXPECT_EQ(dir.Entries(), entries);
    EXPECT_TRUE(hooks.Messages.empty());

    // Put right, the part joins; the mark goes with the new run.
    WriteFile(part, Pattern(98304).substr((GetParam().Part - 1) * 32768, 32768));
    // The same splicer runs again without reloading the project, so a failed join must leave it
    // usable.
    ASSERT_EQ(splicer.SpliceFile(), TRunResult::Done);
    EXPECT_FALSE(splicer.DamagedPart());
    EXPECT_EQ(ReadFile(dir / "Мой файл.bin"), Pattern(98304));
}

// The damage sits inside a part and at both ends of the data. With 4096-byte blocks, offset 16000
// falls in the fourth block, bytes 12288 to 16383.
INSTANTIATE_TEST_SUITE_P(Damages, DamagedPartTest,
                         testing::Values(TDamageCase{"MiddleOfPartTwo", 2, 16000, 0},
                                         TDamageCase{"MiddleOfPartTwoSmallBuffer", 2, 16000, 4096},
                                         TDamageCase{"FirstByteOfPartOne", 1, 0, 4096},
                                         TDamageCase{"LastByteOfTheLastPart", 3, -1, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DamagedProjectTest, WithoutVerificationJoinsAsItIs) {
    Make({"MiddleOfPartTwo", 2, 16000, 0});
    // The expected result is built from the parts as they now are, with the flipped bit included.
    const std::string damaged = ReadFile(dir / "Мой файлBin(part 1 of 3 ).spt") +
                                ReadFile(dir / "Мой файлBin(part 2 of 3 ).spt") +
                                ReadFile(dir / "Мой файлBin(part 3 of 3 ).spt");
    splicer.SetVerify(false);
    splicer.SetProjectFileName(project);
    EXPECT_FALSE(splicer.Verifies());
    ASSERT_EQ(splicer.SpliceFile(), TRunResult::Done);
    EXPECT_EQ(ReadFile(dir / "Мой файл.bin"), damaged);
    EXPECT_FALSE(splicer.DamagedPart());
}

// A checksum file that is there but of no use: nothing said when the project is loaded, a
// join with verification on is refused before anything is written, and only with
// verification turned off are the parts joined unchecked, even a damaged one.
struct TUnusableChecksumsCase {
    const char* Name;
    std::function<void(const std::string& File)> Make;
    const char* What; // after the file name in the reason
    bool Verify;
};

class UnusableChecksumsTest : public testing::TestWithParam<TUnusableChecksumsCase> {};

TEST_P(UnusableChecksumsTest, RefusesUntilVerificationIsTurnedOff) {
    TTempDir dir;
    const std::string project = MakeProject(dir, Pattern(1000), 3);
    const std::string file = ChecksumFileName(project);
    DeleteFile(file);
    GetParam().Make(file);
    // 1000 bytes in three parts gives 334, 334 and 332. The replacement keeps the length of part
    // 2, so the size check passes and only a checksum could object.
    WriteFile(dir / "Мой файлBin(part 2 of 3 ).spt", Pattern(334).replace(5, 1, "!"));
    const std::vector<std::string> before = dir.Entries();

    TRecordingHooks hooks;
    TFileSplicer splicer;
    splicer.SetVerify(GetParam().Verify);
    splicer.SetProjectFileName(project);
    EXPECT_TRUE(hooks.Messages.empty());
    // Verifies is false although verification was asked for, since these checksums cannot be used.
    // ChecksumProblem is what separates this from a project that simply joins unchecked.
    EXPECT_FALSE(splicer.Verifies());
    if (GetParam().Verify) {
        const std::string problem = splicer.ChecksumProblem();
        EXPECT_TRUE(problem.starts_with("файл контрольных сумм " + file + GetParam().What))
            << problem;
        // In UTF-8 the opening words take 41 bytes and " испорчен: " takes 19, 60 in total, so a
        // longer text has a reason after them.
        EXPECT_GT(problem.size(), file.size() + 60) << "the reason is given";
        try {
            splicer.SpliceFile();
            ADD_FAILURE() << "joined unchecked";
        } catch (const EEngineError& error) {
            EXPECT_EQ(std::string(error.what()), "Проверить части нельзя: " + problem);
        }
        EXPECT_EQ(dir.Entries(), before) << "nothing written, no lock left";
        // Turning verification off acts on the project already loaded; it is not read again.
        splicer.SetVerify(false);
    }
    EXPECT_EQ(splicer.ChecksumProblem(), "");
    ASSERT_EQ(splicer.SpliceFile(), TRunResult::Done);
    EXPECT_EQ(ReadFile(dir / "Мой файл.bin").size(), 1000u);
    EXPECT_TRUE(hooks.Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnusableChecksumsTest,
    testing::Values(
        TUnusableChecksumsCase{"Malformed",
                               [](const std::string& File) { WriteFile(File, "garbage\n"); },
                               " испорчен: ", true},
        TUnusableChecksumsCase{"NamesOtherParts",
                               [](const std::string& File) {
                                   // The line is well formed, 64 hexadecimal digits, two spaces
                                   // and a name, but the name is not one of the project's parts.
                                   WriteFile(File, std::string(64, 'a') + "  other.spt\n");
                               },
                               " испорчен: ", true},
        TUnusableChecksumsCase{
            "ADirectory", [](const std::string& File) { std::filesystem::create_directory(File); },
            " не читается: ", true},
        TUnusableChecksumsCase{"MalformedVerificationOff",
                               [](const std::string& File) { WriteFile(File, "garbage\n"); }, "",
                               false}),
    [](const auto& info) { return std::string(info.param.Name); });

// A project on another file system than the output directory: the kernel refuses to copy
// between them, and the copy through memory takes over.
TEST(FileSplicer, JoinsAcrossFileSystems) {
    struct statvfs shm {};
    TTempDir dir;
    struct stat here {
    }, there{};
    // The tests run from left to right, so the device numbers are compared only after both stat
    // calls have filled them in.
    if (::statvfs("/dev/shm", &shm) != 0 || ::stat("/dev/shm", &there) != 0 ||
        ::stat(dir.Path().c_str(), &here) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the X
    // characters.
    char pattern[] = "/dev/shm/fileslicer-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = std::string(pattern) + "/";
    const std::string original = Pattern(300000);
    WriteFile(folder + "a.bin", original);
    TFileSplicer splicer;
    {
        TFileSlicer slicer;
        slicer.SetFileName(folder + "a.bin");
        slicer.SetPartsCount(3);
        ASSERT_EQ(slicer.SliceFile(), TRunResult::Done);
        // Without the checksum file the join runs unverified.
        DeleteFile(ChecksumFileName(slicer.ProjectFileName()));
        splicer.SetProjectFileName(slicer.ProjectFileName());
    }
    // This has to follow the load, which sets the output directory to the project's own.
    splicer.SetOutputDir(dir.Path());
    const TRunResult result = splicer.SpliceFile();
    // The folder lies outside the temporary directory object, so it is removed before an assertion
    // can leave the test.
    std::filesystem::remove_all(folder);
    ASSERT_EQ(result, TRunResult::Done);
    EXPECT_EQ(ReadFile(dir / "a.bin"), original);
}

} // namespace
