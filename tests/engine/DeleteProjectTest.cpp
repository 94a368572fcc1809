/*
 * Runs DeleteProject on a sliced project and checks both the returned TDeleteResult and the exact
 * names left in the directory. The fixture supplies p.spr, its checksum file, five parts and
 * src.bin, and a test alters or protects some of them before the call. Together the cases fix the
 * order the deletion must keep: a malformed or read-only project is refused first, then the parts
 * go, then the checksum file, and the project file last.
 */
#include "DeleteProject.h"
#include "Errors.h"
#include "FileChecks.h"
#include "FileSlicer.h"
#include "ImmutableFile.h"
#include "ProjectFiles.h"
#include "TestFiles.h"

#include "FiveParts.h"
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

namespace {

class DeleteProjectTest : public TFivePartsTest {};

TEST_F(DeleteProjectTest, DeletesEveryPartAndTheProjectFile) {
    // The checksum file must be there beforehand, or its absence from the final listing would
    // prove nothing.
    ASSERT_TRUE(FileExists(dir / "p.spr.sha256"));
    EXPECT_EQ(DeleteProject(dir / "p.spr"), TDeleteResult::Deleted);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"src.bin"});
}

TEST_F(DeleteProjectTest, PartsRemovedByHandOrReplacedByADirectoryCountAsAbsent) {
    DeleteFile(Part(1));
    DeleteFile(Part(2));
    // A directory now holds the part's name. It is passed over rather than removed, so the result
    // is still Deleted and the name stays in the listing.
    std::filesystem::create_directory(Part(2));
    EXPECT_EQ(DeleteProject(dir / "p.spr"), TDeleteResult::Deleted);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"p(part 2 of 5 ).spt", "src.bin"}));
}

TEST_F(DeleteProjectTest, AReadOnlyFilePreventsAllDeletion) {
    SetReadOnly(Part(4), true);
    EXPECT_EQ(DeleteProject(dir / "p.spr"), TDeleteResult::ReadOnly);
    // Eight entries is the untouched set: five parts, p.spr, p.spr.sha256 and src.bin. Three
    // deletable parts precede part 4, so a check made only while deleting would already have lost
    // them.
    EXPECT_EQ(dir.Entries().size(), 8u);

    // Part 4 becomes writable again so that the project file alone can cause the second refusal.
    SetReadOnly(Part(4), false);
    SetReadOnly(dir / "p.spr", true);
    EXPECT_EQ(DeleteProject(dir / "p.spr"), TDeleteResult::ReadOnly);
    EXPECT_EQ(dir.Entries().size(), 8u);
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
    // Parts go in order: 1 and 2 are gone, 3 fails, and 4 is not tried. The surviving project file
    // still names the parts that remain.
    EXPECT_FALSE(FileExists(Part(1)));
    EXPECT_FALSE(FileExists(Part(2)));
    EXPECT_TRUE(FileExists(Part(3)));
    EXPECT_TRUE(FileExists(Part(4)));
    EXPECT_TRUE(FileExists(dir / "p.spr"));
}

TEST_F(DeleteProjectTest, AMalformedProjectIsRefusedBeforeDeletingAnything) {
    // The second part name climbs out of the project's directory. The first names a real part, so
    // its survival shows that the names are checked before the first deletion.
    WriteFile(dir / "evil.spr", "x\r\n1\r\np(part 1 of 5 ).spt\r\n../victim\r\n");
    EXPECT_THROW(DeleteProject(dir / "evil.spr"), EEngineError);
    EXPECT_TRUE(FileExists(Part(1)));
    EXPECT_TRUE(FileExists(dir / "evil.spr"));
}

struct TChecksumFileCase {
    const char* Name;
    std::function<void(const TTempDir&)> Change; // done to p.spr.sha256 before the deletion
    TDeleteResult Result;
    // Names expected after the call; an empty list stands for the directory as Change left it.
    std::vector<std::string> Left;
};

class DeleteChecksumFileTest : public DeleteProjectTest,
                               public testing::WithParamInterface<TChecksumFileCase> {};

// The checksum file goes with the parts; a project without one deletes as before, a
// read-only one keeps the whole project, and only a regular file is deleted.
TEST_P(DeleteChecksumFileTest, IsDeletedWithTheProjectLikeAPart) {
    const TChecksumFileCase& c = GetParam();
    c.Change(dir);
    // The listing is taken after Change and before the deletion, so an empty Left means that
    // nothing may disappear.
    std::vector<std::string> left = c.Left;
    if (left.empty())
        left = dir.Entries();
    EXPECT_EQ(DeleteProject(dir / "p.spr"), c.Result);
    EXPECT_EQ(dir.Entries(), left);
}

INSTANTIATE_TEST_SUITE_P(
    States, DeleteChecksumFileTest,
    testing::Values(TChecksumFileCase{"Missing",
                                      [](const TTempDir& Dir) { DeleteFile(Dir / "p.spr.sha256"); },
                                      TDeleteResult::Deleted,
                                      {"src.bin"}},
                    TChecksumFileCase{
                        "ReadOnly",
                        [](const TTempDir& Dir) { SetReadOnly(Dir / "p.spr.sha256", true); },
                        TDeleteResult::ReadOnly,
                        {}},
                    TChecksumFileCase{"LinkStays",
                                      [](const TTempDir& Dir) {
                                          // The old file has to go first, because create_symlink
                                          // fails on an existing name. The link leads to a regular
                                          // file, so a check that followed it would take it for
                                          // one.
                                          DeleteFile(Dir / "p.spr.sha256");
                                          std::filesystem::create_symlink(Dir / "src.bin",
                                                                          Dir / "p.spr.sha256");
                                      },
                                      TDeleteResult::Deleted,
                                      {"p.spr.sha256", "src.bin"}},
                    TChecksumFileCase{"DirectoryStays",
                                      [](const TTempDir& Dir) {
                                          DeleteFile(Dir / "p.spr.sha256");
                                          std::filesystem::create_directory(Dir / "p.spr.sha256");
                                      },
                                      TDeleteResult::Deleted,
                                      {"p.spr.sha256", "src.bin"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The checksum file is deleted after the parts and before the project file.
TEST_F(DeleteProjectTest, AChecksumFileThatCannotBeDeletedKeepsTheProjectFile) {
    const TImmutableFile immutable(dir / "p.spr.sha256");
    if (!immutable.Made())
        GTEST_SKIP() << "the file system does not let us make a file immutable";
    std::string reason;
    EXPECT_EQ(DeleteProject(dir / "p.spr", reason), TDeleteResult::Failed);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the reason opens with the path of the file that failed.
    EXPECT_EQ(reason.rfind(dir / "p.spr.sha256: ", 0), 0u) << reason;
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"p.spr", "p.spr.sha256", "src.bin"}));
}

} // namespace
