/*
 * Tries the ways in which deleting a project could remove too much or stop halfway. Two tests take
 * permissions away and run DeleteProject as another user, expecting the system's reason and an
 * untouched directory. The parametrised suites plant trouble first: a project that lists itself as
 * a part must be refused before the first deletion, and a foreign object in place of a part must
 * outlive a deletion that otherwise succeeds. Directory listings, not just results, decide each
 * test.
 */
#include "DeleteProject.h"
#include "Errors.h"
#include "FileChecks.h"
#include "FileSlicer.h"
#include "ProjectFiles.h"
#include "RunAsNobody.h"
#include "TestFiles.h"

#include "FiveParts.h"
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class DeleteProjectSafetyTest : public TFivePartsTest {};

TEST_F(DeleteProjectSafetyTest, AsAnotherUserAFailedDeletionGivesTheSystemsReason) {
    // Removing a name needs write permission on its directory, not on the file, so this mode lets
    // the project be read but nothing be deleted.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms(0555));
    const std::string outcome = RunAsNobody([&] {
        std::string reason;
        const TDeleteResult result = DeleteProject(dir / "p.spr", reason);
        return std::to_string(static_cast<int>(result)) + " " + reason;
    });
    // This overload returns its result and fills in the reason instead of raising; the reason
    // names the first part.
    EXPECT_EQ(outcome, "0 " + Part(1) + ": " + SystemErrorText(EACCES));
    EXPECT_EQ(dir.Entries().size(), 8u);
}

TEST_F(DeleteProjectSafetyTest, AnUnreadableProjectIsRefusedWithTheSystemsReason) {
    // The directory is open to everyone, so only the mode of the project file, set next, can cause
    // the refusal.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms(0777));
    std::filesystem::permissions(dir / "p.spr", std::filesystem::perms::owner_write);
    const std::string outcome = RunAsNobody([&] {
        try {
            // Reached only if nothing is raised; the bare number then fails the comparison below.
            return std::to_string(static_cast<int>(DeleteProject(dir / "p.spr")));
        } catch (const EInOutError& error) {
            return std::string("EInOutError ") + error.what();
        }
    });
    EXPECT_EQ(outcome, "EInOutError " + dir / "p.spr" + ": " + SystemErrorText(EACCES));
    EXPECT_EQ(dir.Entries().size(), 8u);
}

struct TSelfCase {
    const char* Name;
    const char* Listed; // the line that names the project file itself
    // Alias is the path alias.spt in the project's directory; SameName needs no second name and
    // leaves it unused.
    std::function<void(const std::string& Project, const std::string& Alias)> MakeAlias;
};

// Takes WithParamInterface and not TestWithParam, since the fixture already derives from
// testing::Test and a second such base would be ambiguous.
class ProjectListingItselfTest : public DeleteProjectSafetyTest,
                                 public testing::WithParamInterface<TSelfCase> {};

// Deleting that part would delete the project file before the parts listed after it.
TEST_P(ProjectListingItselfTest, IsRefusedBeforeAnythingIsDeleted) {
    const std::string project = dir / "self.spr";
    // The project's own line stands between parts 1 and 2. A check made only on reaching that line
    // would come after part 1 was gone, and the listing below would show it.
    WriteFile(project, "x\r\n1\r\np(part 1 of 5 ).spt\r\n" + std::string(GetParam().Listed) +
                           "\r\np(part 2 of 5 ).spt\r\n");
    GetParam().MakeAlias(project, dir / "alias.spt");
    const std::vector<std::string> before = dir.Entries();
    try {
        DeleteProject(project);
        FAIL() << "no error raised";
    } catch (const EEngineError& error) {
        // The message gives the part as it was listed, so for both links it names alias.spt and
        // not the file behind it.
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
                                  // A hard link is a full second name of the same file. Neither
                                  // comparing paths nor resolving links reveals it; the identity
                                  // of the file has to be compared.
                                  ASSERT_EQ(::link(Project.c_str(), Alias.c_str()), 0);
                              }},
                    TSelfCase{"SymbolicLink", "alias.spt",
                              [](const std::string& Project, const std::string& Alias) {
                                  // Here the entry itself is a separate object, and only following
                                  // it leads to the project file.
                                  ASSERT_EQ(::symlink(Project.c_str(), Alias.c_str()), 0);
                              }}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TForeignCase {
    const char* Name;
    std::function<void(const std::string& Part, const std::string& Outside)> Make;
};

class ForeignObjectAtAPartPathTest : public DeleteProjectSafetyTest,
                                     public testing::WithParamInterface<TForeignCase> {};

// Only the project's own regular files are deleted; what stands at a part path otherwise,
// and whatever a link there points to, stays.
TEST_P(ForeignObjectAtAPartPathTest, StaysWhileTheProjectIsDeleted) {
    // A directory of its own keeps the victim out of the listing of the project's directory.
    TTempDir outside;
    WriteFile(outside / "victim", "precious");
    // The real part has to go first: symlink, mkfifo and mkdir do not replace an existing name.
    DeleteFile(Part(2));
    GetParam().Make(Part(2), outside / "victim");
    // The object left behind does not turn the result into a failure.
    EXPECT_EQ(DeleteProject(dir / "p.spr"), TDeleteResult::Deleted);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"p(part 2 of 5 ).spt", "src.bin"}));
    EXPECT_EQ(ReadFile(outside / "victim"), "precious");
}

INSTANTIATE_TEST_SUITE_P(
    Objects, ForeignObjectAtAPartPathTest,
    testing::Values(TForeignCase{"SymbolicLink",
                                 [](const std::string& Part, const std::string& Outside) {
                                     ASSERT_EQ(::symlink(Outside.c_str(), Part.c_str()), 0);
                                 }},
                    TForeignCase{"ReadOnlyFileBehindALink",
                                 [](const std::string& Part, const std::string& Outside) {
                                     // Whoever follows the link finds a read-only file; that must
                                     // neither stop the deletion nor touch the victim.
                                     SetReadOnly(Outside, true);
                                     ASSERT_EQ(::symlink(Outside.c_str(), Part.c_str()), 0);
                                 }},
                    TForeignCase{"Fifo",
                                 [](const std::string& Part, const std::string&) {
                                     // A blocking open of this fifo would wait for a peer that
                                     // never comes, so the test also shows that the deletion does
                                     // not hang on it.
                                     ASSERT_EQ(::mkfifo(Part.c_str(), 0644), 0);
                                 }},
                    TForeignCase{"Directory",
                                 [](const std::string& Part, const std::string&) {
                                     // The directory is empty, so a call such as remove(), which
                                     // takes empty directories too, would delete it.
                                     std::filesystem::create_directory(Part);
                                 }}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
