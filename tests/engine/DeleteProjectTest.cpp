#include "DeleteProject.h"
#include "Errors.h"
#include "FileService.h"
#include "FileSlicer.h"
#include "ImmutableFile.h"
#include "TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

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
    const TImmutableFile immutable(Part(3));
    if (!immutable.Made())
        GTEST_SKIP() << "the file system does not let us make a file immutable";
    EXPECT_EQ(DeleteProject(dir / "p.spr"), TDeleteResult::Failed);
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

} // namespace
