/*
 * Checks the checksum file that lies beside a project: how it is named, written, read and parsed.
 * The plain tests work on text alone, while the disk fixture writes real parts and lets both
 * sha256sum and ReadChecksumFile judge the same file. The two parametrised suites then feed the
 * reader odd objects at the path, and the parser odd texts. In both, a reading that is not Present
 * must give no digests, and a reason, where one is checked, must begin with the path. Reading
 * without permission is tried apart, through RunAsNobody.
 */
#include "ChecksumFile.h"
#include "Errors.h"
#include "ProjectFile.h"
#include "RunAsNobody.h"
#include "RunProgram.h"
#include "Sha256.h"
#include "TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A well-formed digest of 64 lowercase hex digits. The text tests need only its shape and that it
// differs from EmptyDigest; no part is hashed to it.
const std::string AbcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// Names only: the tests that use them pass text about, so nothing has to exist under /data.
TFileNameList ThreeParts() {
    return MakePartNames("/data/DocumentsZip.spr", 3);
}

TEST(ChecksumFileTest, IsNamedAfterTheProjectFile) {
    EXPECT_EQ(ChecksumFileName("/data/DocumentsZip.spr"), "/data/DocumentsZip.spr.sha256");
}

// The middle digest differs from its neighbours, so digests shifted by one line would show. The
// lines carry bare file names without /data/, which is why the file can be checked only from the
// directory of the parts.
TEST(ChecksumFileTest, HoldsOneSha256sumLinePerPartInOrder) {
    const std::string text = FormatChecksumFile(ThreeParts(), {AbcDigest, EmptyDigest, AbcDigest});
    EXPECT_EQ(text, AbcDigest + "  DocumentsZip(part 1 of 3 ).spt\n" + EmptyDigest +
                        "  DocumentsZip(part 2 of 3 ).spt\n" + AbcDigest +
                        "  DocumentsZip(part 3 of 3 ).spt\n");
}

// Each call has one fault: two digests for three parts, a digest of three characters, a line end
// in the name, a backslash in the name, and a path with no file name. A line end would split the
// entry in two, and sha256sum writes names with a backslash in an escaped form of its own.
TEST(ChecksumFileTest, WriterRefusesWhatTheFileCannotHold) {
    EXPECT_THROW(FormatChecksumFile(ThreeParts(), {AbcDigest, AbcDigest}), EEngineError);
    EXPECT_THROW(FormatChecksumFile(ThreeParts(), {AbcDigest, "abc", AbcDigest}), EEngineError);
    EXPECT_THROW(FormatChecksumFile({"/d/a\nb.spt"}, {AbcDigest}), EEngineError);
    EXPECT_THROW(FormatChecksumFile({"/d/a\\b.spt"}, {AbcDigest}), EEngineError);
    EXPECT_THROW(FormatChecksumFile({"/d/"}, {AbcDigest}), EEngineError);
}

// Real part files, their checksum file written from the writer's bytes, and the real
// sha256sum run in the project's directory.
class ChecksumFileOnDiskTest : public testing::Test {
protected:
    // The index is added to each size, so Pattern is asked for 40000, 1 and 12347 bytes. The
    // digests are taken from the bytes in memory, not from the files read back, so the later check
    // also covers what reached the disk.
    ChecksumFileOnDiskTest() {
        const std::int64_t sizes[] = {40000, 0, 12345};
        std::vector<std::string> digests;
        for (std::size_t i = 0; i < Parts.size(); ++i) {
            const std::string bytes = Pattern(sizes[i] + static_cast<std::int64_t>(i));
            WriteFile(Parts[i], bytes);
            digests.push_back(Sha256Hex(bytes));
        }
        Digests = digests;
        WriteFile(ChecksumFileName(Project), FormatChecksumFile(Parts, Digests));
    }

    // Runs in Dir because the listed names are relative. With --strict a badly formed line also
    // fails the run, where --check alone would only warn. The name must stay equal to that of
    // Project with .sha256 added.
    TProgramResult Sha256sumCheck() const {
        return RunProgram({"sha256sum", "--check", "--strict", "Мой архив.spr.sha256"}, Dir.Path());
    }

    // The order of these members matters: they are initialised as declared, Project from Dir and
    // Parts from Project, before the constructor body writes the files.
    TTempDir Dir;
    const std::string Project = Dir / "Мой архив.spr";
    const TFileNameList Parts = MakePartNames(Project, 3);
    std::vector<std::string> Digests;
};

TEST_F(ChecksumFileOnDiskTest, PassesSha256sumCheckAndReadsBack) {
    const TProgramResult check = Sha256sumCheck();
    EXPECT_EQ(check.ExitCode, 0) << check.Output;

    // The same file goes through the engine's own reader, which must give back the digests in the
    // order of Parts.
    const TPartChecksums read = ReadChecksumFile(ChecksumFileName(Project), Parts);
    EXPECT_EQ(read.State, TChecksumState::Present) << read.Reason;
    EXPECT_EQ(read.Digests, Digests);
}

TEST_F(ChecksumFileOnDiskTest, Sha256sumCatchesAFlippedBit) {
    std::string bytes = ReadFile(Parts[2]);
    // One bit of the third part changes and its length does not, so only the digest can tell.
    // Index 100 is well inside its 12347 bytes.
    bytes[100] ^= 0x01;
    WriteFile(Parts[2], bytes);
    const TProgramResult check = Sha256sumCheck();
    EXPECT_EQ(check.ExitCode, 1) << check.Output;
    // The tail of the name ties the failure to the third part, the one that was changed.
    EXPECT_NE(check.Output.find("(part 3 of 3 ).spt: FAILED"), std::string::npos) << check.Output;
}

struct TLayoutCase {
    const char* Name;
    std::function<void(const std::string&)> Make; // puts something at the checksum path
    TChecksumState Expected;
};

// Gives googletest a readable suffix for each case instead of its index; such names must be unique
// and hold no spaces.
std::string LayoutName(const testing::TestParamInfo<TLayoutCase>& Info) {
    return Info.param.Name;
}

class ChecksumFileLayoutTest : public testing::TestWithParam<TLayoutCase> {};

// Whatever lies at the path, reading returns at once and changes nothing.
TEST_P(ChecksumFileLayoutTest, IsReportedWithoutBlocking) {
    TTempDir dir;
    const std::string path = ChecksumFileName(dir / "P.spr");
    GetParam().Make(path);
    // Taken after Make, so the object it put there belongs to what must remain.
    const auto before = dir.Entries();
    const TPartChecksums read = ReadChecksumFile(path, MakePartNames(dir / "P.spr", 2));
    EXPECT_EQ(read.State, GetParam().Expected);
    if (read.State != TChecksumState::Absent) {
        // With a start position of 0, rfind can match only at the very beginning, so 0 means that
        // the reason starts with the path.
        EXPECT_EQ(read.Reason.rfind(path + ": ", 0), 0u) << read.Reason;
    }
    EXPECT_TRUE(read.Digests.empty());
    EXPECT_EQ(dir.Entries(), before);
}

// Nobody writes to the fifo, so an ordinary blocking open for reading would hang here. A link to
// nothing counts as no file at all, while an empty file is there and is Malformed, since two parts
// are expected in it.
INSTANTIATE_TEST_SUITE_P(
    AtThePath, ChecksumFileLayoutTest,
    testing::Values(
        TLayoutCase{"Nothing", [](const std::string&) {}, TChecksumState::Absent},
        TLayoutCase{"DanglingLink",
                    [](const std::string& Path) { fs::create_symlink("gone", Path); },
                    TChecksumState::Absent},
        TLayoutCase{"Fifo",
                    [](const std::string& Path) { ASSERT_EQ(::mkfifo(Path.c_str(), 0600), 0); },
                    TChecksumState::Unreadable},
        TLayoutCase{"Directory", [](const std::string& Path) { fs::create_directory(Path); },
                    TChecksumState::Unreadable},
        TLayoutCase{"EmptyFile", [](const std::string& Path) { WriteFile(Path, ""); },
                    TChecksumState::Malformed},
        TLayoutCase{"OverTheCap",
                    [](const std::string& Path) {
                        // One byte over the limit, the smallest size that exceeds it.
                        WriteFile(Path, std::string(MaxChecksumFileSize + 1, '\n'));
                    },
                    TChecksumState::Malformed}),
    LayoutName);

TEST(ChecksumFileUnreadableTest, AFileWithoutReadPermissionIsUnreadable) {
    TTempDir dir;
    // Other users may pass through the directory, so the refusal comes from the file and not from
    // the way to it.
    fs::permissions(dir.Path(), fs::perms(0755));
    const std::string path = ChecksumFileName(dir / "P.spr");
    WriteFile(path, "");
    fs::permissions(path, fs::perms::owner_write);
    // Permission bits do not hold back root, so the reading is done as another user. Its outcome
    // comes back as one string: the state as a number, then the message for the user.
    const std::string report = RunAsNobody([&] {
        const TPartChecksums read = ReadChecksumFile(path, MakePartNames(dir / "P.spr", 2));
        return std::to_string(static_cast<int>(read.State)) + " " + ChecksumFileProblem(read, path);
    });
    EXPECT_EQ(report, std::to_string(static_cast<int>(TChecksumState::Unreadable)) +
                          " файл контрольных сумм " + path +
                          " не читается: " + SystemErrorText(EACCES));
}

struct TTextCase {
    const char* Name;
    std::string Text;
    // An empty list doubles as the mark of a malformed text, so a case cannot expect a Present
    // reading without digests.
    std::vector<std::string> Expected; // the digests read; none when the text is malformed
};

std::string TextName(const testing::TestParamInfo<TTextCase>& Info) {
    return Info.param.Name;
}

class ChecksumTextTest : public testing::TestWithParam<TTextCase> {};

TEST_P(ChecksumTextTest, IsReadOrCalledMalformed) {
    // The path is not opened; it begins the reasons and gives the project name by which recovery
    // files are recognised.
    const TPartChecksums read = ParseChecksumFile(GetParam().Text, ThreeParts(), "/data/X.sha256");
    if (GetParam().Expected.empty()) {
        EXPECT_EQ(read.State, TChecksumState::Malformed);
        EXPECT_EQ(read.Reason.rfind("/data/X.sha256: ", 0), 0u) << read.Reason;
        EXPECT_TRUE(read.Digests.empty());
    } else {
        EXPECT_EQ(read.State, TChecksumState::Present) << read.Reason;
        // Digests come in the order of the parts, not of the lines: OtherOrder lists parts 3, 1
        // and 2 and still gives A, E, A.
        EXPECT_EQ(read.Digests, GetParam().Expected);
    }
}

// Builds one line, well formed by default; a case changes only the separator or the end it is
// about.
std::string Line(const std::string& Digest, int Part, const char* Separator = "  ",
                 const char* End = "\n") {
    return Digest + Separator + "DocumentsZip(part " + std::to_string(Part) + " of 3 ).spt" + End;
}

std::string Upper(std::string Text) {
    for (char& c : Text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return Text;
}

const std::string A = AbcDigest;
const std::string E = EmptyDigest;
const std::vector<std::string> AEA = {A, E, A};

// ShortHex has 63 digits, while NotHex keeps 64 characters with a wrong first one, so length alone
// is not enough. UppercaseHex expects lowercase digests back. In BareCr no line feed follows the
// first entry, so it runs into the second. PartTwice is refused although both lines agree.
// Recovery files may stand among the parts, but their digests are not returned: the result still
// has three.
INSTANTIATE_TEST_SUITE_P(
    Texts, ChecksumTextTest,
    testing::Values(
        TTextCase{"AsWritten", Line(A, 1) + Line(E, 2) + Line(A, 3), AEA},
        TTextCase{"CrLf",
                  Line(A, 1, "  ", "\r\n") + Line(E, 2, "  ", "\r\n") + Line(A, 3, "  ", "\r\n"),
                  AEA},
        TTextCase{"NoFinalLineEnd", Line(A, 1) + Line(E, 2) + Line(A, 3, "  ", ""), AEA},
        TTextCase{"BinaryMarker", Line(A, 1, " *") + Line(E, 2, " *") + Line(A, 3, " *"), AEA},
        TTextCase{"UppercaseHex", Line(Upper(A), 1) + Line(E, 2) + Line(A, 3), AEA},
        TTextCase{"OtherOrder", Line(A, 3) + Line(A, 1) + Line(E, 2), AEA},
        TTextCase{"ShortHex", Line(A.substr(1), 1) + Line(E, 2) + Line(A, 3), {}},
        TTextCase{"NotHex", Line("g" + A.substr(1), 1) + Line(E, 2) + Line(A, 3), {}},
        TTextCase{"OneSpace", Line(A, 1, " ") + Line(E, 2) + Line(A, 3), {}},
        TTextCase{"Tab", Line(A, 1, "\t") + Line(E, 2) + Line(A, 3), {}},
        TTextCase{"ThreeSpaces", Line(A, 1, "   ") + Line(E, 2) + Line(A, 3), {}},
        TTextCase{"NotAPart", Line(A, 1) + Line(E, 2) + Line(A, 3) + A + "  other.spt\n", {}},
        TTextCase{"PartOfAnotherCount",
                  Line(A, 1) + Line(E, 2) + Line(A, 3) + A + "  DocumentsZip(part 4 of 4 ).spt\n",
                  {}},
        TTextCase{"MissingPart", Line(A, 1) + Line(A, 3), {}},
        TTextCase{"PartTwice", Line(A, 1) + Line(E, 2) + Line(A, 3) + Line(A, 3), {}},
        TTextCase{"BlankLine", Line(A, 1) + "\n" + Line(E, 2) + Line(A, 3), {}},
        TTextCase{"NameMissing", A + "  \n" + Line(E, 2) + Line(A, 3), {}},
        TTextCase{"BareCr", Line(A, 1, "  ", "\r") + Line(E, 2) + Line(A, 3), {}},
        TTextCase{"Empty", "", {}},
        // The project of "/data/X.sha256" is X; its recovery files are X.rec1 ... X.rec8.
        TTextCase{"RecoveryFilesListed",
                  Line(A, 1) + E + "  X.rec1\n" + Line(E, 2) + Line(A, 3) + A + "  X.rec8\n", AEA},
        TTextCase{"RecoveryFileOfAnotherProject",
                  Line(A, 1) + Line(E, 2) + Line(A, 3) + A + "  Y.rec1\n",
                  {}},
        TTextCase{"RecoveryFileTwice",
                  Line(A, 1) + Line(E, 2) + Line(A, 3) + A + "  X.rec1\n" + A + "  X.rec1\n",
                  {}},
        TTextCase{
            "NinthRecoveryFile", Line(A, 1) + Line(E, 2) + Line(A, 3) + A + "  X.rec9\n", {}}),
    TextName);

} // namespace
