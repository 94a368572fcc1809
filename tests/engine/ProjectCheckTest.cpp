/*
 * Builds a small project on disk, spoils it in one chosen way and looks at what CheckProject
 * reports. The base fixture writes sound parts and a matching checksum file, and the derived
 * fixtures take a fault from a table and apply it before the check runs. Faults in a part must
 * show in that part alone, while faults in the checksum file reduce the check to whether the parts
 * exist. The last tests cover the progress callback and the stop flag.
 */
#include "ProjectCheck.h"
#include "ChecksumFile.h"
#include "OneProcessor.h"
#include "ProjectFile.h"
#include "Sha256.h"
#include "TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

using enum TPartState;

// A project of three parts on disk, the middle one over a megabyte so that it is read in
// several blocks, and its checksum file computed here from the parts' bytes.
class ProjectCheckTest : public testing::Test {
protected:
    // The fixture is constructed before the test body, so the digests are on record before a test
    // changes any file.
    ProjectCheckTest() {
        // One size for each name in Parts. The last part is empty, so a file of zero bytes also
        // has to pass as sound.
        const std::int64_t sizes[] = {1000, 2500000, 0};
        std::vector<std::string> digests;
        for (std::size_t i = 0; i < Parts.size(); ++i) {
            const std::string bytes = Pattern(sizes[i]);
            WriteFile(Parts[i], bytes);
            digests.push_back(Sha256Hex(bytes));
        }
        // Digests were pushed in the order of Parts, which keeps each one beside its own name.
        WriteFile(ChecksumFileName(Project), FormatChecksumFile(Parts, digests));
    }

    TProjectCheck Check() const { return CheckProject(Project, Parts, nullptr, NoStop); }

    // Reduces a result to its states, in part order, so that a test can compare all parts with a
    // single list.
    static std::vector<TPartState> States(const TProjectCheck& Check) {
        std::vector<TPartState> states;
        for (const TPartCheck& part : Check.Parts)
            states.push_back(part.State);
        return states;
    }

    // The order of these members matters: Project is built from Dir and Parts from Project, and
    // members are initialised in the order they are declared.
    TTempDir Dir;
    const std::string Project = Dir / "P.spr";
    const TFileNameList Parts = MakePartNames(Project, 3);
    const std::atomic<bool> NoStop{false};
};

TEST_F(ProjectCheckTest, UntouchedPartsAreSound) {
    const TProjectCheck check = Check();
    EXPECT_EQ(check.Checksums.State, TChecksumState::Present);
    EXPECT_EQ(States(check), (std::vector{Sound, Sound, Sound}));
    EXPECT_TRUE(check.AllSound());
    EXPECT_FALSE(check.Stopped);
}

// One way to spoil a part and the state the check must then give it.
struct TPartFault {
    const char* Name;
    std::function<void(const std::string& Part)> Apply;
    TPartState Expected;
};

std::string FaultName(const testing::TestParamInfo<TPartFault>& Info) {
    return Info.param.Name;
}

class ProjectCheckFaultTest : public ProjectCheckTest,
                              public testing::WithParamInterface<TPartFault> {};

// Only the middle part is touched, so its neighbours show that a fault does not spread to the
// parts before or after it.
TEST_P(ProjectCheckFaultTest, NamesTheStateOfTheFaultyPartOnly) {
    GetParam().Apply(Parts[1]);
    const TProjectCheck check = Check();
    EXPECT_EQ(States(check), (std::vector{Sound, GetParam().Expected, Sound}));
    EXPECT_FALSE(check.AllSound());
    EXPECT_EQ(check.Count(GetParam().Expected), 1);
    // The two sides agree when a reason is given for Unreadable and none for the other states.
    EXPECT_EQ(check.Parts[1].Reason.empty(), GetParam().Expected != Unreadable)
        << check.Parts[1].Reason;
}

// The middle part has 2500000 bytes, so the resized files are one byte short and one byte over.
INSTANTIATE_TEST_SUITE_P(
    Faults, ProjectCheckFaultTest,
    testing::Values(
        TPartFault{"Removed", [](const std::string& Part) { fs::remove(Part); }, Missing},
        TPartFault{"Directory",
                   [](const std::string& Part) {
                       // A directory cannot be created over an existing file, so the part goes
                       // first.
                       fs::remove(Part);
                       fs::create_directory(Part);
                   },
                   Missing},
        // A FIFO is never opened, so the check cannot block on it.
        TPartFault{"Fifo",
                   [](const std::string& Part) {
                       fs::remove(Part);
                       // ASSERT_EQ returns from this lambda only, so after a failure here the test
                       // body still runs on.
                       ASSERT_EQ(::mkfifo(Part.c_str(), 0600), 0);
                   },
                   Missing},
        TPartFault{"OneBitFlipped",
                   [](const std::string& Part) {
                       std::string bytes = ReadFile(Part);
                       // Flips one bit beyond the first 1048576 bytes and leaves the length as it
                       // was, so only the digest can give the change away.
                       bytes[1234567] ^= 0x10;
                       WriteFile(Part, bytes);
                   },
                   Damaged},
        TPartFault{"Truncated", [](const std::string& Part) { fs::resize_file(Part, 2499999); },
                   Damaged},
        TPartFault{"Extended", [](const std::string& Part) { fs::resize_file(Part, 2500001); },
                   Damaged},
        // Reading /proc/self/mem from offset 0 fails with EIO, whoever runs the test.
        TPartFault{"ReadFails",
                   [](const std::string& Part) {
                       fs::remove(Part);
                       fs::create_symlink("/proc/self/mem", Part);
                   },
                   Unreadable}),
    FaultName);

// One way to make the checksum file unusable, with the state the check must report for it.
struct TChecksumFault {
    const char* Name;
    std::function<void(const std::string& ChecksumFile)> Apply;
    TChecksumState Expected;
};

std::string ChecksumFaultName(const testing::TestParamInfo<TChecksumFault>& Info) {
    return Info.param.Name;
}

class ProjectCheckWithoutChecksumsTest : public ProjectCheckTest,
                                         public testing::WithParamInterface<TChecksumFault> {};

// With no digests to compare, Sound means only that the part is there: the first part has new
// content and still passes, while the removed third one is reported as Missing.
TEST_P(ProjectCheckWithoutChecksumsTest, ChecksPresenceOnly) {
    GetParam().Apply(ChecksumFileName(Project));
    WriteFile(Parts[0], "not what was hashed");
    fs::remove(Parts[2]);
    const TProjectCheck check = Check();
    EXPECT_EQ(check.Checksums.State, GetParam().Expected);
    EXPECT_EQ(States(check), (std::vector{Sound, Sound, Missing}));
    EXPECT_FALSE(check.AllSound());
}

INSTANTIATE_TEST_SUITE_P(
    ChecksumFiles, ProjectCheckWithoutChecksumsTest,
    testing::Values(TChecksumFault{"Absent", [](const std::string& Path) { fs::remove(Path); },
                                   TChecksumState::Absent},
                    TChecksumFault{
                        "Malformed",
                        [](const std::string& Path) { WriteFile(Path, "not a digest\n"); },
                        TChecksumState::Malformed},
                    TChecksumFault{"Unreadable",
                                   [](const std::string& Path) {
                                       fs::remove(Path);
                                       // A directory in the file's place exists but cannot be read
                                       // as a file, which separates Unreadable from Absent.
                                       fs::create_directory(Path);
                                   },
                                   TChecksumState::Unreadable}),
    ChecksumFaultName);

TEST_F(ProjectCheckTest, ReportsRisingProgressEndingAtAHundred) {
    std::vector<int> percents;
    const TOneProcessor oneLane; // one part after another: the first report is the first part's
    const TProjectCheck check = CheckProject(
        Project, Parts, [&](int Percent) { percents.push_back(Percent); }, NoStop);
    EXPECT_TRUE(check.AllSound());
    ASSERT_GE(percents.size(), 3u); // a report per part
    // Equal neighbours count as sorted, so a repeated percentage is accepted and a falling one is
    // not.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_LT(percents.front(), 100);
    EXPECT_EQ(percents.back(), 100);
}

TEST_F(ProjectCheckTest, StopsAfterTheBlockInHand) {
    std::atomic<bool> stop{false};
    int calls = 0;
    const TProjectCheck check = CheckProject(
        Project, Parts,
        [&](int) {
            // Raising the flag inside the first report fixes the moment of the stop, and the count
            // then shows that no second report followed.
            ++calls;
            stop = true;
        },
        stop);
    EXPECT_TRUE(check.Stopped);
    EXPECT_TRUE(check.Parts.empty());
    // The list of parts is empty here, so AllSound must not take "no faulty part found" as
    // success.
    EXPECT_FALSE(check.AllSound());
    EXPECT_EQ(calls, 1);
}

} // namespace
