// What slicing and joining do with what stands at their paths: links, FIFOs, devices and
// directories are refused at once and left alone; existing files are listed for the question;
// outputs get the right permission bits.
#include "BlockFile.h"
#include "DeleteProject.h"
#include "Errors.h"
#include "FileSlicer.h"
#include "FileSplicer.h"
#include "ProjectFiles.h"
#include "RecordingHooks.h"
#include "RunAsNobody.h"
#include "TestFiles.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string Part1 = "sourceBin(part 1 of 2 ).spt";
const std::string Part2 = "sourceBin(part 2 of 2 ).spt";
const std::string Checksums = "sourceBin.spr.sha256";

enum class TObject { Link, Fifo, Directory, LinkToDevice };

// Puts Object at Path; a link points to dir/"victim", whose bytes must never change.
void MakeObject(const TTempDir& Dir, const std::string& Path, TObject Object) {
    switch (Object) {
    case TObject::Link:
        WriteFile(Dir / "victim", "precious");
        fs::create_symlink(Dir / "victim", Path);
        break;
    case TObject::Fifo:
        ASSERT_EQ(::mkfifo(Path.c_str(), 0644), 0);
        break;
    case TObject::Directory:
        fs::create_directory(Path);
        break;
    case TObject::LinkToDevice:
        fs::create_symlink("/dev/zero", Path);
        break;
    }
}

void ExpectObjectUntouched(const TTempDir& Dir, const std::string& Path, TObject Object) {
    const fs::file_status status = fs::symlink_status(Path);
    switch (Object) {
    case TObject::Link:
    case TObject::LinkToDevice:
        EXPECT_TRUE(fs::is_symlink(status));
        if (Object == TObject::Link) {
            EXPECT_EQ(ReadFile(Dir / "victim"), "precious");
        }
        break;
    case TObject::Fifo:
        EXPECT_TRUE(fs::is_fifo(status));
        break;
    case TObject::Directory:
        EXPECT_TRUE(fs::is_directory(status));
        EXPECT_TRUE(fs::is_empty(Path));
        break;
    }
}

struct TOutputCase {
    const char* Name;
    bool Join;         // the object stands at the join's target, else at a slice's output
    std::string Where; // its name in the directory
    TObject Object;
    const char* Kind; // how the refusal names it
};

class OutputObjectTest : public testing::TestWithParam<TOutputCase> {};

// Neither run may block on a FIFO, write through a link or into anything but a regular file,
// nor remove what was there; the refusal names the path and what stands there.
TEST_P(OutputObjectTest, IsRefusedAtOnceAndLeftAsItWas) {
    const TOutputCase& c = GetParam();
    TTempDir dir;
    WriteFile(dir / "source.bin", Pattern(20000));
    TFileSplicer splicer;
    if (c.Join) {
        TFileSlicer slicer;
        slicer.SetFileName(dir / "source.bin");
        ASSERT_EQ(slicer.SliceFile(), TRunResult::Done);
        splicer.SetProjectFileName(dir / "sourceBin.spr");
        fs::remove(dir / "source.bin");
    }
    const std::string path = dir / c.Where;
    MakeObject(dir, path, c.Object);
    const std::vector<std::string> before = dir.Entries();

    TFileSlicer slicer;
    slicer.SetFileName(dir / "source.bin");
    try {
        if (c.Join) {
            EXPECT_THROW(splicer.CheckTargetIsPlainFile(), EInOutError);
            splicer.SpliceFile();
        } else {
            EXPECT_EQ(slicer.ExistingOutputs(), std::vector<std::string>{path});
            EXPECT_THROW(slicer.CheckOutputsArePlainFiles(), EInOutError);
            slicer.SliceFile();
        }
        FAIL() << "no error raised";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Path(), path);
        EXPECT_EQ(std::string(error.what()), path + ": это " + c.Kind + ", а не обычный файл");
    }
    ExpectObjectUntouched(dir, path, c.Object);
    EXPECT_EQ(dir.Entries(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Objects, OutputObjectTest,
    testing::Values(
        TOutputCase{"LinkAtPart", false, Part2, TObject::Link, "символическая ссылка"},
        TOutputCase{"LinkAtProject", false, "sourceBin.spr", TObject::Link, "символическая ссылка"},
        TOutputCase{"FifoAtPart", false, Part1, TObject::Fifo, "именованный канал"},
        TOutputCase{"FifoAtProject", false, "sourceBin.spr", TObject::Fifo, "именованный канал"},
        TOutputCase{"DirectoryAtPart", false, Part2, TObject::Directory, "каталог"},
        TOutputCase{"LinkAtChecksumFile", false, Checksums, TObject::Link, "символическая ссылка"},
        TOutputCase{"FifoAtChecksumFile", false, Checksums, TObject::Fifo, "именованный канал"},
        TOutputCase{"LinkAtTarget", true, "source.bin", TObject::Link, "символическая ссылка"},
        TOutputCase{"FifoAtTarget", true, "source.bin", TObject::Fifo, "именованный канал"},
        TOutputCase{"DirectoryAtTarget", true, "source.bin", TObject::Directory, "каталог"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TInputCase {
    const char* Name;
    bool Join;      // a part of a loaded project, else the chosen source
    TObject Object; // what replaces it after it was chosen
    const char* Kind;
};

class InputObjectTest : public testing::TestWithParam<TInputCase> {};

// A source or part swapped for a FIFO or a device after it was chosen is refused at once (no
// wait for a writer, no endless read) and left alone; the run leaves nothing.
TEST_P(InputObjectTest, IsRefusedAtOnce) {
    const TInputCase& c = GetParam();
    TTempDir dir;
    WriteFile(dir / "source.bin", Pattern(20000));
    TFileSlicer slicer;
    slicer.SetFileName(dir / "source.bin");
    TFileSplicer splicer;
    std::string path = dir / "source.bin";
    if (c.Join) {
        ASSERT_EQ(slicer.SliceFile(), TRunResult::Done);
        splicer.SetProjectFileName(dir / "sourceBin.spr");
        splicer.SetOutputDir(dir / "out");
        fs::create_directory(dir / "out");
        path = dir / Part2;
    }
    fs::remove(path);
    MakeObject(dir, path, c.Object);
    const std::vector<std::string> before = dir.Entries();
    try {
        c.Join ? splicer.SpliceFile() : slicer.SliceFile();
        FAIL() << "no error raised";
    } catch (const EInOutError& error) {
        EXPECT_EQ(std::string(error.what()), path + ": это " + c.Kind + ", а не обычный файл");
    }
    ExpectObjectUntouched(dir, path, c.Object);
    EXPECT_EQ(dir.Entries(), before);
    if (c.Join) {
        EXPECT_TRUE(fs::is_empty(dir / "out"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Objects, InputObjectTest,
    testing::Values(TInputCase{"SourceFifo", false, TObject::Fifo, "именованный канал"},
                    TInputCase{"SourceLinkToDevice", false, TObject::LinkToDevice, "устройство"},
                    TInputCase{"PartFifo", true, TObject::Fifo, "именованный канал"},
                    TInputCase{"PartLinkToDevice", true, TObject::LinkToDevice, "устройство"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(OutputObjects, AProjectFileThatIsAFifoIsRefusedAtOnce) {
    TTempDir dir;
    ASSERT_EQ(::mkfifo((dir / "p.spr").c_str(), 0644), 0);
    EXPECT_THROW(TBlockFile::OpenRead(dir / "p.spr"), EInOutError);
    EXPECT_THROW(TBlockFile::Create(dir / "p.spr"), EInOutError);
    EXPECT_TRUE(fs::is_fifo(dir / "p.spr"));
}

TEST(OutputObjects, ExistingOutputsListsWhatSlicingWouldReplace) {
    TTempDir dir;
    WriteFile(dir / "source.bin", Pattern(10));
    WriteFile(dir / "sourceBin.spr", "old");
    WriteFile(dir / Part2, "old part");
    WriteFile(dir / "sourceBin(part 3 of 3 ).spt", "not an output of 2 parts");
    WriteFile(dir / Checksums, "old checksums");
    TFileSlicer slicer;
    slicer.SetFileName(dir / "source.bin");
    EXPECT_EQ(slicer.ExistingOutputs(),
              (std::vector<std::string>{dir / "sourceBin.spr", dir / Part2, dir / Checksums}));
    EXPECT_NO_THROW(slicer.CheckOutputsArePlainFiles());
    ASSERT_EQ(slicer.SliceFile(), TRunResult::Done);
    EXPECT_EQ(ReadFile(dir / Part2), Pattern(10).substr(5));
    EXPECT_NE(ReadFile(dir / Checksums), "old checksums");
}

mode_t ModeOf(const std::string& Path) {
    struct stat st {};
    if (::stat(Path.c_str(), &st) != 0)
        throw std::runtime_error("no " + Path);
    return st.st_mode & 07777;
}

// Sets the umask for the life of the object.
class TUmask {
public:
    explicit TUmask(mode_t Mask)
        : FOld(::umask(Mask)) {}
    ~TUmask() { ::umask(FOld); }

private:
    mode_t FOld;
};

struct TModeCase {
    const char* Name;
    mode_t Source;
    mode_t Umask;
    mode_t Outputs; // parts, project, checksum file, and a new joined file
};

class OutputModeTest : public testing::TestWithParam<TModeCase> {};

// Outputs are the user's to read and write, never executable, and give the group and others
// only what the source gives them and the umask allows: a read-only or executable source
// makes a project that deleting and slicing again accept.
TEST_P(OutputModeTest, OutputsTakeTheSourceModeMaskedByTheUmask) {
    const TModeCase& c = GetParam();
    TTempDir dir;
    WriteFile(dir / "source.bin", Pattern(100));
    ASSERT_EQ(::chmod((dir / "source.bin").c_str(), c.Source), 0);
    const TUmask mask(c.Umask);
    TFileSlicer slicer;
    slicer.SetFileName(dir / "source.bin");
    ASSERT_EQ(slicer.SliceFile(), TRunResult::Done);
    for (const std::string& name : {std::string("sourceBin.spr"), Part1, Part2, Checksums})
        EXPECT_EQ(ModeOf(dir / name), c.Outputs) << name;

    TFileSplicer splicer;
    splicer.SetProjectFileName(dir / "sourceBin.spr");
    fs::create_directory(dir / "out");
    splicer.SetOutputDir(dir / "out");
    ASSERT_EQ(splicer.SpliceFile(), TRunResult::Done);
    EXPECT_EQ(ModeOf(dir / "out/source.bin"), c.Outputs);

    ASSERT_EQ(slicer.SliceFile(), TRunResult::Done) << "the project is replaced";
    EXPECT_EQ(DeleteProject(dir / "sourceBin.spr"), TDeleteResult::Deleted);
}

INSTANTIATE_TEST_SUITE_P(Modes, OutputModeTest,
                         testing::Values(TModeCase{"PrivateStaysPrivate", 0600, 022, 0600},
                                         TModeCase{"UmaskNarrows", 0666, 027, 0640},
                                         TModeCase{"ProgramGivesNoExecuteBits", 0755, 022, 0644},
                                         TModeCase{"SetUserIdIsDropped", 04755, 0, 0644},
                                         TModeCase{"ReadOnlySource", 0444, 022, 0644},
                                         TModeCase{"ReadOnlyProgram", 0555, 022, 0644},
                                         TModeCase{"OwnerAlwaysReadsAndWrites", 0666, 0277, 0600}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TJoinModeCase {
    const char* Name;
    mode_t Part1;     // the first part's mode
    mode_t Part2;     // the second part's mode; through a link to a file of that mode when
    bool Part2IsLink; //   Part2IsLink
    mode_t OldTarget; // the target's mode before the join; 0: no target
    mode_t Joined;    // the joined file's mode, under umask 022
};

void PrintTo(const TJoinModeCase& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class JoinModeTest : public testing::TestWithParam<TJoinModeCase> {};

// The joined file is never more open than any part (read through links), and a replaced
// target of the user's keeps its bits only when they are no wider than the parts'.
TEST_P(JoinModeTest, IsNoWiderThanAnyPart) {
    const TJoinModeCase& c = GetParam();
    TTempDir dir;
    WriteFile(dir / "source.bin", Pattern(100));
    TFileSlicer slicer;
    slicer.SetFileName(dir / "source.bin");
    ASSERT_EQ(slicer.SliceFile(), TRunResult::Done);
    fs::remove(dir / "source.bin");
    if (c.Part2IsLink) {
        fs::create_directory(dir / "private");
        fs::rename(dir / Part2, dir / "private/part2");
        fs::create_symlink(dir / "private/part2", dir / Part2);
        ASSERT_EQ(::chmod((dir / "private/part2").c_str(), c.Part2), 0);
    } else {
        ASSERT_EQ(::chmod((dir / Part2).c_str(), c.Part2), 0);
    }
    ASSERT_EQ(::chmod((dir / Part1).c_str(), c.Part1), 0);
    if (c.OldTarget) {
        WriteFile(dir / "source.bin", "old");
        ASSERT_EQ(::chmod((dir / "source.bin").c_str(), c.OldTarget), 0);
    }
    const TUmask mask(022);
    TFileSplicer splicer;
    splicer.SetProjectFileName(dir / "sourceBin.spr");
    ASSERT_EQ(splicer.SpliceFile(), TRunResult::Done);
    EXPECT_EQ(ReadFile(dir / "source.bin"), Pattern(100));
    EXPECT_EQ(ModeOf(dir / "source.bin"), c.Joined);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, JoinModeTest,
    testing::Values(TJoinModeCase{"OnePrivatePart", 0644, 0600, false, 0, 0600},
                    TJoinModeCase{"APartLinkedToAPrivateFile", 0644, 0600, true, 0, 0600},
                    TJoinModeCase{"ExecutablePartsGiveNoExecuteBits", 0755, 0755, false, 0, 0644},
                    TJoinModeCase{"ANarrowerTargetKeepsItsBits", 0644, 0644, false, 0640, 0640},
                    TJoinModeCase{"AWiderTargetTakesThePartsBits", 0644, 0640, false, 0666, 0640},
                    TJoinModeCase{"AnExecutableTargetLosesOnlyExecute", 0644, 0644, false, 0750,
                                  0640}),
    [](const auto& info) { return std::string(info.param.Name); });

// Root joining into a shared sticky directory, where another user planted a file at the
// target name, open to all: the result is root's, as private as the parts, and the planted
// file is never written through nor handed root's data.
TEST(OutputModes, APlantedTargetIsNeverHandedTheData) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can plant a file of another user's";
    TTempDir dir;
    WriteFile(dir / "source.bin", Pattern(100));
    ASSERT_EQ(::chmod((dir / "source.bin").c_str(), 0600), 0);
    TFileSlicer slicer;
    slicer.SetFileName(dir / "source.bin");
    ASSERT_EQ(slicer.SliceFile(), TRunResult::Done);
    fs::remove(dir / "source.bin");
    const std::string shared = dir / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string planted = shared + "/source.bin";
    WriteFile(planted, "planted");
    ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
    const int plantedFd = ::open(planted.c_str(), O_RDONLY);
    ASSERT_GE(plantedFd, 0);

    TFileSplicer splicer;
    splicer.SetProjectFileName(dir / "sourceBin.spr");
    splicer.SetOutputDir(shared);
    ASSERT_EQ(splicer.SpliceFile(), TRunResult::Done);

    struct stat joined {
    }, old{};
    ASSERT_EQ(::stat(planted.c_str(), &joined), 0);
    ASSERT_EQ(::fstat(plantedFd, &old), 0);
    EXPECT_EQ(joined.st_uid, 0u);
    EXPECT_EQ(joined.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadFile(planted), Pattern(100));
    EXPECT_NE(joined.st_ino, old.st_ino) << "a new file, not the planted one";
    char bytes[16] = {};
    EXPECT_EQ(::pread(plantedFd, bytes, sizeof bytes, 0), 7);
    EXPECT_EQ(std::string(bytes), "planted") << "the planted file got none of root's data";
    EXPECT_EQ(old.st_uid, 65534u);
    ::close(plantedFd);
    EXPECT_EQ(DirectoryEntries(shared), std::vector<std::string>{"source.bin"});
}

// A user joining into a shared sticky directory over another user's file is refused, as the
// system refuses the replacement, and leaves that file and the directory as they were.
TEST(OutputModes, AnotherUsersFileInAStickyDirectoryIsLeftAlone) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can run a child as nobody";
    TTempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    WriteFile(dir / "source.bin", Pattern(100));
    ASSERT_EQ(::chmod((dir / "source.bin").c_str(), 0644), 0);
    TFileSlicer slicer;
    slicer.SetFileName(dir / "source.bin");
    ASSERT_EQ(slicer.SliceFile(), TRunResult::Done);
    fs::remove(dir / "source.bin");
    const std::string shared = dir / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    WriteFile(shared + "/source.bin", "root's");
    ASSERT_EQ(::chmod((shared + "/source.bin").c_str(), 0666), 0);

    const std::string report = RunAsNobody([&] {
        TFileSplicer splicer;
        splicer.SetProjectFileName(dir / "sourceBin.spr");
        splicer.SetOutputDir(shared);
        try {
            splicer.SpliceFile();
        } catch (const EInOutError& error) {
            return std::to_string(error.ErrorCode()) + " " + error.Path();
        }
        return std::string("joined");
    });
    EXPECT_EQ(report, std::to_string(EPERM) + " " + shared + "/source.bin");
    EXPECT_EQ(ReadFile(shared + "/source.bin"), "root's");
    EXPECT_EQ(DirectoryEntries(shared), std::vector<std::string>{"source.bin"});
}

} // namespace
