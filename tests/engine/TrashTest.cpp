/*
 * Runs project deletion in trash mode against a real temporary directory and checks what lands in
 * the trash, what stays behind and which messages result. The fixture points XDG_DATA_HOME at data
 * inside that directory, so the trash under test is data/Trash, with moved files in files and
 * their descriptions in info. SetUp builds the five-part project before switching the mode to
 * Trash, and TearDown puts it back to Remove. Refused deletions are checked for leaving both
 * project and trash untouched.
 */
#include "Trash.h"
#include "DeleteProject.h"
#include "ProjectDeletion.h"
#include "ProjectFiles.h"
#include "TestFiles.h"

#include "FiveParts.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// Sets the environment variable Name to Value for the test's life and restores it after.
class TEnvironment {
public:
    // Keeps the Name pointer itself, so the string must outlive the object, as a literal does.
    TEnvironment(const char* Name, const std::string& Value)
        : FName(Name) {
        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv(Name))
            FOld = old;
        ::setenv(Name, Value.c_str(), 1);
    }
    ~TEnvironment() {
        if (FOld)
            ::setenv(FName, FOld->c_str(), 1);
        else
            ::unsetenv(FName);
    }

private:
    const char* FName;
    // Empty optional means the variable was unset, which differs from set to an empty string and
    // is restored with unsetenv.
    std::optional<std::string> FOld;
};

class TrashTest : public TFivePartsTest {
protected:
    void SetUp() override {
        TFivePartsTest::SetUp();
        SetProjectDeletionMode(TDeleteMode::Trash);
    }
    void TearDown() override { SetProjectDeletionMode(TDeleteMode::Remove); }

    std::string Trash(const std::string& Sub = "") const { return dir / ("data/Trash/" + Sub); }
    // The Path= line of the info file of Name in the trash.
    std::string InfoPath(const std::string& Name) const {
        std::smatch found;
        const std::string info = ReadFile(Trash("info/" + Name + ".trashinfo"));
        // The whole file must match, line order included; otherwise the result carries the file's
        // text, so a failed comparison shows it.
        static const std::regex shape(
            "^\\[Trash "
            "Info\\]\nPath=([^\n]*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$");
        return std::regex_match(info, found, shape) ? found[1].str() : "malformed: " + info;
    }

    // Initialised with the fixture, so the variable is in place before SetUp and the test body
    // run.
    TEnvironment FDataHome{"XDG_DATA_HOME", dir / "data"};
};

// In byte order, '(' before '.', because comparing vectors depends on order.
const std::vector<std::string> ProjectFiles{"p(part 1 of 5 ).spt", "p(part 2 of 5 ).spt",
                                            "p(part 3 of 5 ).spt", "p(part 4 of 5 ).spt",
                                            "p(part 5 of 5 ).spt", "p.spr",
                                            "p.spr.sha256"};

std::vector<std::string> InfoNames(const std::vector<std::string>& Names) {
    std::vector<std::string> infos;
    for (const std::string& name : Names)
        infos.push_back(name + ".trashinfo");
    // The suffix changes the order: p.spr sorts before p.spr.sha256, but p.spr.sha256.trashinfo
    // sorts before p.spr.trashinfo.
    std::sort(infos.begin(), infos.end());
    return infos;
}

TEST_F(TrashTest, EveryFileOfTheProjectGoesToTheTrashWithItsOldPath) {
    std::string reason;
    EXPECT_EQ(DeleteProject(dir / "p.spr", reason), TDeleteResult::Deleted);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"data", "src.bin"}));
    EXPECT_EQ(DirectoryEntries(Trash("files")), ProjectFiles);
    EXPECT_EQ(DirectoryEntries(Trash("info")), InfoNames(ProjectFiles));
    EXPECT_EQ(InfoPath("p.spr"), dir / "p.spr");
    // A space is escaped as in a URL; parentheses stay.
    EXPECT_EQ(InfoPath("p(part 3 of 5 ).spt"), dir / "p(part%203%20of%205%20).spt");
    // The first of five parts holds bytes 0 to 9 of the 50-byte pattern, so the content survived
    // the move.
    EXPECT_EQ(ReadFile(Trash("files/p(part 1 of 5 ).spt")), Pattern(50).substr(0, 10));
    struct stat st {};
    ASSERT_EQ(::stat(Trash("files").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TrashTest, NamesTakenInTheTrashGetANumberBeforeTheExtension) {
    ASSERT_EQ(DeleteProject(dir / "p.spr"), TDeleteResult::Deleted);
    // The base SetUp recreates the files without touching the deletion mode; the trash keeps the
    // first seven.
    TFivePartsTest::SetUp(); // the same project again
    ASSERT_EQ(DeleteProject(dir / "p.spr"), TDeleteResult::Deleted);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"data", "src.bin"}));
    EXPECT_TRUE(Exists(Trash("files/p.2.spr")));
    // Only the last extension counts: p.spr.sha256 splits into p.spr and .sha256, and the 2 goes
    // between them.
    EXPECT_TRUE(Exists(Trash("files/p.spr.2.sha256")));
    EXPECT_TRUE(Exists(Trash("files/p(part 5 of 5 ).2.spt")));
    // Only the name in the trash is numbered; Path still gives the original name.
    EXPECT_EQ(InfoPath("p.2.spr"), dir / "p.spr");
    EXPECT_EQ(InfoPath("p.spr.2.sha256"), dir / "p.spr.sha256");
    EXPECT_EQ(DirectoryEntries(Trash("files")).size(), 14u);
    EXPECT_EQ(DirectoryEntries(Trash("info")).size(), 14u);
}

TEST_F(TrashTest, ANameWithoutExtensionAndBytesOutsideAsciiAreKeptExactly) {
    WriteFile(dir / "данные", "x");
    std::filesystem::create_directories(Trash("files"));
    // Taken in files alone, with no info file, yet the name must still count as used.
    WriteFile(Trash("files/данные"), "older");
    std::string reason;
    ASSERT_TRUE(MoveToTrash(dir / "данные", reason)) << reason;
    EXPECT_EQ(ReadFile(Trash("files/данные.2")), "x");
    // Each UTF-8 byte is escaped separately, so six Cyrillic letters give twelve escapes.
    EXPECT_EQ(InfoPath("данные.2"), dir / "%D0%B4%D0%B0%D0%BD%D0%BD%D1%8B%D0%B5");
}

TEST_F(TrashTest, AReadOnlyFileIsNamedAndNothingMoves) {
    SetReadOnly(Part(4), true);
    std::string reason;
    EXPECT_EQ(DeleteProject(dir / "p.spr", reason), TDeleteResult::ReadOnly);
    EXPECT_EQ(reason, Part(4));
    EXPECT_EQ(DeletionOutcome(TDeleteResult::ReadOnly, dir / "p.spr", reason)->Text,
              "Невозможно удалить проект " + (dir / "p.spr") +
                  " имеющий файлы с атрибутом Только чтение\nФайл только для чтения: " + Part(4));
    // Parts 1 to 3 are writable, so a check made file by file while moving would already have
    // created the trash.
    EXPECT_FALSE(Exists(Trash()));
    SetReadOnly(Part(4), false);
}

TEST_F(TrashTest, TheSuccessSaysTheFilesAreInTheTrash) {
    EXPECT_EQ(DeletionOutcome(TDeleteResult::Deleted, "/d/p.spr", "")->Text,
              "Проект /d/p.spr успешно удалён\nЕго файлы перемещены в корзину");
    // The text follows the mode in force when the outcome is asked for, so the same result now
    // loses its second line.
    SetProjectDeletionMode(TDeleteMode::Remove);
    EXPECT_EQ(DeletionOutcome(TDeleteResult::Deleted, "/d/p.spr", "")->Text,
              "Проект /d/p.spr успешно удалён");
}

TEST_F(TrashTest, AProjectOnAnotherVolumeThanTheTrashIsRefusedWhole) {
    TTempDir elsewhere;
    struct stat here {
    }, shm{};
    // Differing st_dev values prove two file systems; without them the refusal cannot be provoked,
    // so the test is skipped.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(dir.Path().c_str(), &here) != 0 ||
        here.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system (/dev/shm) to hold the trash";
    const std::string otherData = "/dev/shm/fileslicer-trash-test-" + std::to_string(::getpid());
    TEnvironment dataHome("XDG_DATA_HOME", otherData);
    std::string reason;
    EXPECT_EQ(DeleteProject(dir / "p.spr", reason), TDeleteResult::Failed);
    EXPECT_EQ(reason, Part(1) + ": файл на другом томе, чем корзина (" + otherData +
                          "/Trash), и в неё не перемещается");
    // Seven project files and src.bin; no data directory was made.
    EXPECT_EQ(dir.Entries().size(), 8u);
    EXPECT_FALSE(Exists(otherData));
}

TEST_F(TrashTest, WithoutXdgDataHomeTheTrashIsInHome) {
    // A relative value is treated as if the variable were unset, so the path falls back to HOME.
    TEnvironment noData("XDG_DATA_HOME", "relative/is/ignored");
    TEnvironment home("HOME", "/home/someone");
    EXPECT_EQ(HomeTrashDirectory(), "/home/someone/.local/share/Trash");
}

} // namespace
