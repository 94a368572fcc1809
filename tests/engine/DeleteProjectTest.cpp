#include "DeleteProject.h"
#include "RunAsNobody.h"
#include "Errors.h"
#include "FileService.h"
#include "FileSlicer.h"
#include "TestSupport.h"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool SetImmutable(const std::string& Path, bool On) {
    const int fd = ::open(Path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = On ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

class DeleteProjectTest : public testing::Test {
protected:
    void SetUp() override {
        WriteFileBytes(dir / "src.bin", PatternBytes(50));
        TFileSlicer slicer;
        slicer.SetFileName(dir / "src.bin");
        slicer.SetPartsCount(5);
        slicer.SetProjectFileName(dir / "p.spr");
        ASSERT_EQ(slicer.SliceFile(), TRunResult::Done);
    }
    std::string Part(int I) const { return dir / ("p(part " + std::to_string(I) + " of 5 ).spt"); }

    TTempDir dir;
};

TEST_F(DeleteProjectTest, DeletesEveryPartAndTheProjectFile) {
    EXPECT_EQ(DeleteProject(dir / "p.spr"), TDeleteResult::Deleted);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"src.bin"});
}

TEST_F(DeleteProjectTest, PartsRemovedByHandOrReplacedByADirectoryCountAsAbsent) {
    DeleteFile(Part(1));
    DeleteFile(Part(2));
    std::filesystem::create_directory(Part(2));
    EXPECT_EQ(DeleteProject(dir / "p.spr"), TDeleteResult::Deleted);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"p(part 2 of 5 ).spt", "src.bin"}));
}

TEST_F(DeleteProjectTest, AReadOnlyFilePreventsAllDeletion) {
    MakeReadOnly(Part(4));
    EXPECT_EQ(DeleteProject(dir / "p.spr"), TDeleteResult::ReadOnly);
    EXPECT_EQ(dir.Entries().size(), 7u);

    std::filesystem::permissions(Part(4), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    MakeReadOnly(dir / "p.spr");
    EXPECT_EQ(DeleteProject(dir / "p.spr"), TDeleteResult::ReadOnly);
    EXPECT_EQ(dir.Entries().size(), 7u);
}

TEST_F(DeleteProjectTest, AMissingProjectFileIsNotFound) {
    EXPECT_EQ(DeleteProject(dir / "none.spr"), TDeleteResult::NotFound);
}

// An immutable part cannot be deleted, even by root; file systems without the flag skip.
TEST_F(DeleteProjectTest, AFailedDeletionStopsAndKeepsTheProjectFile) {
    if (!SetImmutable(Part(3), true))
        GTEST_SKIP() << "the file system does not let us make a file immutable";
    std::string reason;
    const TDeleteResult result = DeleteProject(dir / "p.spr", reason);
    SetImmutable(Part(3), false);
    EXPECT_EQ(result, TDeleteResult::Failed);
    EXPECT_EQ(reason, Part(3) + ": " + std::strerror(EPERM));
    EXPECT_FALSE(FileExists(Part(1)));
    EXPECT_FALSE(FileExists(Part(2)));
    EXPECT_TRUE(FileExists(Part(3)));
    EXPECT_TRUE(FileExists(Part(4)));
    EXPECT_TRUE(FileExists(dir / "p.spr"));
}

TEST_F(DeleteProjectTest, AMalformedProjectIsRefusedBeforeDeletingAnything) {
    WriteFileBytes(dir / "evil.spr", "x\r\n1\r\np(part 1 of 5 ).spt\r\n../victim\r\n");
    EXPECT_THROW(DeleteProject(dir / "evil.spr"), EEngineError);
    EXPECT_TRUE(FileExists(Part(1)));
    EXPECT_TRUE(FileExists(dir / "evil.spr"));
}

TEST_F(DeleteProjectTest, AsAnotherUserAFailedDeletionGivesTheSystemsReason) {
    std::filesystem::permissions(dir.Path(), std::filesystem::perms(0555));
    const std::string outcome = RunAsNobody([&] {
        std::string reason;
        const TDeleteResult result = DeleteProject(dir / "p.spr", reason);
        return std::to_string(static_cast<int>(result)) + " " + reason;
    });
    EXPECT_EQ(outcome, "0 " + Part(1) + ": " + std::strerror(EACCES));
    EXPECT_EQ(dir.Entries().size(), 7u);
}

TEST_F(DeleteProjectTest, AnUnreadableProjectIsRefusedWithTheSystemsReason) {
    std::filesystem::permissions(dir.Path(), std::filesystem::perms(0777));
    std::filesystem::permissions(dir / "p.spr", std::filesystem::perms::owner_write);
    const std::string outcome = RunAsNobody([&] {
        try {
            return std::to_string(static_cast<int>(DeleteProject(dir / "p.spr")));
        } catch (const EInOutError& error) {
            return std::string("EInOutError ") + error.what();
        }
    });
    EXPECT_EQ(outcome, "EInOutError " + dir / "p.spr" + ": " + std::strerror(EACCES));
    EXPECT_EQ(dir.Entries().size(), 7u);
}

struct TSelfCase {
    const char* Name;
    const char* Listed; // the line that names the project file itself
    std::function<void(const std::string& Project, const std::string& Alias)> MakeAlias;
};

class ProjectListingItselfTest : public DeleteProjectTest,
                                 public testing::WithParamInterface<TSelfCase> {};

// Deleting that part would delete the project file before the parts listed after it.
TEST_P(ProjectListingItselfTest, IsRefusedBeforeAnythingIsDeleted) {
    const std::string project = dir / "self.spr";
    WriteFileBytes(project, "x\r\n1\r\np(part 1 of 5 ).spt\r\n" + std::string(GetParam().Listed) +
                                "\r\np(part 2 of 5 ).spt\r\n");
    GetParam().MakeAlias(project, dir / "alias.spt");
    const std::vector<std::string> before = dir.Entries();
    try {
        DeleteProject(project);
        FAIL() << "no error raised";
    } catch (const EEngineError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Файл проекта " + project +
                      " указан в нём самом как часть: " + dir / GetParam().Listed);
    }
    EXPECT_EQ(dir.Entries(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, ProjectListingItselfTest,
    testing::Values(TSelfCase{"SameName", "self.spr",
                              [](const std::string&, const std::string&) {
                              }},
                    TSelfCase{"HardLink", "alias.spt",
                              [](const std::string& Project, const std::string& Alias) {
                                  ASSERT_EQ(::link(Project.c_str(), Alias.c_str()), 0);
                              }},
                    TSelfCase{"SymbolicLink", "alias.spt",
                              [](const std::string& Project, const std::string& Alias) {
                                  ASSERT_EQ(::symlink(Project.c_str(), Alias.c_str()), 0);
                              }}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TForeignCase {
    const char* Name;
    std::function<void(const std::string& Part, const std::string& Outside)> Make;
};

class ForeignObjectAtAPartPathTest : public DeleteProjectTest,
                                     public testing::WithParamInterface<TForeignCase> {};

// Only the project's own regular files are deleted; what stands at a part path otherwise,
// and whatever a link there points to, stays.
TEST_P(ForeignObjectAtAPartPathTest, StaysWhileTheProjectIsDeleted) {
    TTempDir outside;
    WriteFileBytes(outside / "victim", "precious");
    DeleteFile(Part(2));
    GetParam().Make(Part(2), outside / "victim");
    EXPECT_EQ(DeleteProject(dir / "p.spr"), TDeleteResult::Deleted);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"p(part 2 of 5 ).spt", "src.bin"}));
    EXPECT_EQ(ReadFileBytes(outside / "victim"), "precious");
}

INSTANTIATE_TEST_SUITE_P(
    Objects, ForeignObjectAtAPartPathTest,
    testing::Values(TForeignCase{"SymbolicLink",
                                 [](const std::string& Part, const std::string& Outside) {
                                     ASSERT_EQ(::symlink(Outside.c_str(), Part.c_str()), 0);
                                 }},
                    TForeignCase{"ReadOnlyFileBehindALink",
                                 [](const std::string& Part, const std::string& Outside) {
                                     MakeReadOnly(Outside);
                                     ASSERT_EQ(::symlink(Outside.c_str(), Part.c_str()), 0);
                                 }},
                    TForeignCase{"Fifo",
                                 [](const std::string& Part, const std::string&) {
                                     ASSERT_EQ(::mkfifo(Part.c_str(), 0644), 0);
                                 }},
                    TForeignCase{"Directory",
                                 [](const std::string& Part, const std::string&) {
                                     std::filesystem::create_directory(Part);
                                 }}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
