// verify, the checksum line of info, slice -s and splice --no-verify on real files. The
// checksum files are written by the system's sha256sum, as a user would check the parts.

#include "ChecksumFile.h"
#include "CliTestSupport.h"
#include "RunAsNobody.h"
#include "RunProgram.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class CliVerifyTest : public ::testing::Test {
protected:
    CliVerifyTest() {
        WriteFile(Dir / "data.bin", Pattern(100000));
        fs::create_directory(Dir / "proj");
        // Cuts 100000 bytes into three parts. -p proj/data puts them into proj with names starting
        // with data, the project being proj/data.spr; slice also leaves a checksum file there.
        const TCliResult r = Run({"slice", "data.bin", "-n", "3", "-p", "proj/data"});
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        fs::remove(ChecksumFile()); // each test makes the checksum file it needs
    }

    TCliResult Run(const std::vector<std::string>& Args) { return RunCli(Args, Dir.Path()); }
    // The bare name, as the checksum lines and the marks printed by verify give it; PartPath adds
    // the directory for access from the test.
    static std::string Part(int Index) {
        return "data(part " + std::to_string(Index) + " of 3 ).spt";
    }
    std::string PartPath(int Index) const { return Dir / ("proj/" + Part(Index)); }
    std::string ChecksumFile() const { return Dir / "proj/data.spr.sha256"; }

    // sha256sum runs inside proj so that its lines carry bare names, not paths. A failed ASSERT
    // here leaves only this helper, and the calling test goes on.
    void WriteChecksums() {
        const TProgramResult sums =
            RunProgram({"sha256sum", Part(1), Part(2), Part(3)}, Dir / "proj");
        ASSERT_EQ(sums.ExitCode, 0) << sums.Output;
        WriteFile(ChecksumFile(), sums.Output);
    }

    TTempDir Dir;
};

TEST_F(CliVerifyTest, SoundPartsPass) {
    WriteChecksums();
    const TCliResult r = Run({"verify", "proj/data.spr"});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out, "[x] " + Part(1) + "\n[x] " + Part(2) + "\n[x] " + Part(3) +
                         "\nВсе части целы: 3 из 3\n");
}

TEST_F(CliVerifyTest, EachPartIsMarkedAsFoundAndNothingIsChanged) {
    WriteChecksums();
    std::string damaged = ReadFile(PartPath(2));
    // One flipped bit keeps the size, so only the checksum can show it. Position 20000 lies inside
    // part 2, which holds about a third of the 100000 bytes.
    damaged[20000] ^= 0x01;
    WriteFile(PartPath(2), damaged);
    fs::remove(PartPath(3));
    const std::string sums = ReadFile(ChecksumFile());

    const TCliResult r = Run({"verify", "proj/data.spr"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "");
    // One of each outcome: [x] sound, [!] damaged, [ ] missing. The summary has a count for each
    // kind of trouble found; an unreadable part gets its own in the next test.
    EXPECT_EQ(r.Out, "[x] " + Part(1) + "\n[!] " + Part(2) + "\n[ ] " + Part(3) +
                         "\nЦелы: 1 из 3; недостаёт: 1; повреждены: 1\n");
    EXPECT_EQ(ReadFile(PartPath(2)), damaged);
    EXPECT_EQ(ReadFile(ChecksumFile()), sums);
    // Parts 1 and 2, the project and the checksum file: the missing part was not made again and
    // nothing was added.
    EXPECT_EQ(Dir.Entries("proj").size(), 4u);
}

TEST_F(CliVerifyTest, APartThatCannotBeReadIsNamedWithTheReason) {
    WriteChecksums();
    fs::remove(PartPath(1));
    // A file's permissions would not stop a test run as root; reading the start of this link's
    // target fails for root too.
    fs::create_symlink("/proc/self/mem", PartPath(1)); // reading it fails with EIO
    const TCliResult r = Run({"verify", "proj/data.spr"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(r.Out.starts_with("[!] " + Part(1) + "\n")) << r.Out;
    EXPECT_TRUE(r.Out.ends_with("Целы: 2 из 3; не прочитаны: 1\n")) << r.Out;
    EXPECT_TRUE(r.Err.starts_with(PartPath(1) + ": ")) << r.Err;
}

struct TNoChecksums {
    const char* Name;
    // Brings the checksum file into the state under test; the fixture has already removed the one
    // slice wrote.
    std::function<void(const fs::path& ChecksumFile)> Make;
    std::string Out; // before the parts
    std::string Err; // the first line of the warning; empty for none
};

void PrintTo(const TNoChecksums& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class CliVerifyPresenceTest : public CliVerifyTest,
                              public ::testing::WithParamInterface<TNoChecksums> {};

TEST_P(CliVerifyPresenceTest, ChecksOnlyThatThePartsAreThere) {
    GetParam().Make(ChecksumFile());
    // New content of another size, so the [x] expected below can only mean that the part is there.
    WriteFile(PartPath(2), "whatever it holds");
    const std::string parts = "[x] " + Part(1) + "\n[x] " + Part(2) + "\n";

    const TCliResult complete = Run({"verify", "proj/data.spr"});
    EXPECT_EQ(complete.ExitCode, 0);
    EXPECT_EQ(complete.Out, GetParam().Out + parts + "[x] " + Part(3) +
                                "\nВсе части на месте: 3 из 3, целостность не проверена\n");
    EXPECT_TRUE(complete.Err.starts_with(GetParam().Err)) << complete.Err;
    if (!GetParam().Err.empty()) {
        EXPECT_NE(complete.Err.find(ChecksumFile() + ": "), std::string::npos);
    }

    // The same project with one part gone: a missing part turns exit status 0 into 1 even without
    // checksums.
    fs::remove(PartPath(3));
    const TCliResult incomplete = Run({"verify", "proj/data.spr"});
    EXPECT_EQ(incomplete.ExitCode, 1);
    EXPECT_EQ(incomplete.Out,
              GetParam().Out + parts + "[ ] " + Part(3) + "\nНа месте: 2 из 3; недостаёт: 1\n");
}

INSTANTIATE_TEST_SUITE_P(ChecksumFiles, CliVerifyPresenceTest,
                         ::testing::Values(TNoChecksums{
                             "Absent", [](const fs::path&) {},
                             "Контрольных сумм нет: проверяется только наличие частей\n", ""}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(CliVerifyTest, InfoSaysWhetherTheProjectHasChecksums) {
    // Cuts the one line out of the report. When it is absent the whole report comes back, so the
    // failed comparison shows what was printed.
    const auto checksumsLine = [&] {
        const std::string out = Run({"info", "proj/data.spr"}).Out;
        const std::size_t start = out.find("Контрольные суммы: ");
        return start == std::string::npos ? out : out.substr(start, out.find('\n', start) - start);
    };
    EXPECT_EQ(checksumsLine(), "Контрольные суммы: нет");
    WriteChecksums();
    EXPECT_EQ(checksumsLine(), "Контрольные суммы: есть (data.spr.sha256)");
    // An unusable checksum file is reported within the same line, with its path and the number of
    // the bad line; a sound one is named without its directory.
    WriteFile(ChecksumFile(), "garbage\n");
    EXPECT_EQ(checksumsLine(), "Контрольные суммы: файл испорчен (" + ChecksumFile() +
                                   ": строка 1: не строка контрольной суммы SHA-256)");
}

// Flips one bit in the middle of part Index.
void FlipABit(const fs::path& Part) {
    std::string bytes = ReadFile(Part);
    // The file must not be empty. In a part of 33333 bytes the byte at 16666 changes; the size
    // stays the same, so a comparison of sizes would not notice.
    bytes[bytes.size() / 2] ^= 0x01;
    WriteFile(Part, bytes);
}

TEST_F(CliVerifyTest, ADamagedPartStopsTheJoinAndIsNamed) {
    WriteChecksums();
    FlipABit(PartPath(2));
    fs::create_directory(Dir / "out");
    // -f allows splice to replace this file, so its survival shows that a failed checksum ends the
    // run before the old target is touched.
    WriteFile(Dir / "out/data.bin", "old target");
    const TCliResult r = Run({"splice", "proj/data.spr", "-o", "out", "-f"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "Склеивание файла прервано\nФайл " + PartPath(2) +
                         " повреждён: контрольная сумма не совпадает\n"
                         "Скопируйте этот файл заново и повторите склеивание\n");
    EXPECT_EQ(Dir.Entries("out"), std::vector<std::string>{"data.bin"});
    EXPECT_EQ(ReadFile(Dir / "out/data.bin"), "old target");
}

struct TJoinCase {
    const char* Name;
    const char* Checksums; // "sound", "garbage" or "" (none)
    bool Damaged;          // a bit of part 2 flipped
    bool NoVerify;
};

void PrintTo(const TJoinCase& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class CliJoinTest : public CliVerifyTest, public ::testing::WithParamInterface<TJoinCase> {};

// Joins that go through: without checksums, with sound ones, or with the check skipped, a
// damaged part or a checksum file of no use included.
TEST_P(CliJoinTest, JoinsThePartsAsTheyAre) {
    const TJoinCase& c = GetParam();
    if (c.Checksums == std::string("sound"))
        WriteChecksums();
    else if (c.Checksums == std::string("garbage"))
        WriteFile(ChecksumFile(), "garbage\n");
    if (c.Damaged)
        FlipABit(PartPath(2));
    // Read after the damage was done, so a spoilt part is expected in the target just as it lies
    // on disk.
    const std::string expected =
        ReadFile(PartPath(1)) + ReadFile(PartPath(2)) + ReadFile(PartPath(3));
    fs::create_directory(Dir / "out");
    std::vector<std::string> args{"splice", "proj/data.spr", "-o", "out"};
    if (c.NoVerify)
        args.push_back("--no-verify");
    const TCliResult r = Run(args);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "Склеивание файла успешно завершено\n");
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(ReadFile(Dir / "out/data.bin"), expected);
    // Guards the test itself: the flipped bit must make the result differ from the source, and
    // without damage the join must give the source back.
    EXPECT_EQ(c.Damaged, expected != Pattern(100000));
}

INSTANTIATE_TEST_SUITE_P(
    Projects, CliJoinTest,
    ::testing::Values(TJoinCase{"WithoutChecksums", "", false, false},
                      TJoinCase{"WithSoundChecksums", "sound", false, false},
                      TJoinCase{"NoVerifyJoinsDespiteMalformedChecksums", "garbage", false, true},
                      TJoinCase{"NoVerifyJoinsADamagedProject", "sound", true, true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A checksum file that is there but cannot be used: verify fails naming why, splice refuses
// (whatever --force says) and writes nothing, splice --no-verify joins.
struct THostileChecksums {
    const char* Name;
    std::function<void(const fs::path& ChecksumFile)> Make;
    const char* What; // after the file's name in the reason
};

void PrintTo(const THostileChecksums& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class CliHostileChecksumsTest : public CliVerifyTest,
                                public ::testing::WithParamInterface<THostileChecksums> {
protected:
    // The base class's constructor has removed slice's checksum file by now. Writing a sound one
    // first lets Make start from valid lines and spoil a single thing.
    void SetUp() override {
        WriteChecksums();
        GetParam().Make(ChecksumFile());
    }
    // Only the start of the message: callers compare with starts_with, so What may stop before
    // details such as a size limit.
    std::string Refusal() const {
        return "Проверить части нельзя: файл контрольных сумм " + ChecksumFile() + GetParam().What;
    }
};

TEST_P(CliHostileChecksumsTest, VerifyFailsNamingTheReason) {
    const TCliResult r = Run({"verify", "proj/data.spr"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(r.Err.starts_with(Refusal())) << r.Err;
    EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << "one line: " << r.Err;
    // The parts are still looked for, but the summary says they were not checked, and the status
    // is 1 although all three are there.
    EXPECT_EQ(r.Out, "[x] " + Part(1) + "\n[x] " + Part(2) + "\n[x] " + Part(3) +
                         "\nЧасти не проверены; на месте: 3 из 3\n");
}

TEST_P(CliHostileChecksumsTest, SpliceRefusesAndWritesNothing) {
    fs::create_directory(Dir / "out");
    // Both rounds share one directory, so the second also sees anything the first would have left
    // behind.
    for (const bool force : {false, true}) {
        std::vector<std::string> args{"splice", "proj/data.spr", "-o", "out"};
        if (force)
            args.push_back("-f");
        const TCliResult r = Run(args);
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_EQ(r.Out, "");
        EXPECT_TRUE(r.Err.starts_with(Refusal())) << r.Err;
        // Standard input is /dev/null, so nobody can answer: the run prints the question, takes
        // the answer as no and names the option that would join.
        EXPECT_TRUE(r.Err.ends_with(". Склеить без проверки?\nОтвет «нет»: без проверки склеивает "
                                    "только --no-verify\n"))
            << r.Err;
        EXPECT_EQ(Dir.Entries("out"), std::vector<std::string>{});
    }
}

TEST_P(CliHostileChecksumsTest, SpliceWithNoVerifyJoins) {
    fs::create_directory(Dir / "out");
    const TCliResult r = Run({"splice", "proj/data.spr", "-o", "out", "--no-verify"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(ReadFile(Dir / "out/data.bin"), Pattern(100000));
}

INSTANTIATE_TEST_SUITE_P(
    ChecksumFiles, CliHostileChecksumsTest,
    ::testing::Values(
        THostileChecksums{"Empty", [](const fs::path& Path) { WriteFile(Path, ""); },
                          " испорчен: "},
        THostileChecksums{"Garbage",
                          [](const fs::path& Path) { WriteFile(Path, "this is not sha256sum\n"); },
                          " испорчен: строка 1: не строка контрольной суммы SHA-256"},
        THostileChecksums{"Fifo",
                          [](const fs::path& Path) {
                              // mkfifo fails on a name that exists. A plain open for reading would
                              // wait for a writer that never comes here, so the runs have to
                              // notice the file's type to end at all.
                              fs::remove(Path);
                              ASSERT_EQ(::mkfifo(Path.c_str(), 0600), 0);
                          },
                          " не читается: это именованный канал, а не обычный файл"},
        THostileChecksums{"Directory",
                          [](const fs::path& Path) {
                              fs::remove(Path);
                              fs::create_directory(Path);
                          },
                          " не читается: это каталог, а не обычный файл"},
        THostileChecksums{"TooLarge",
                          [](const fs::path& Path) {
                              // One byte over the limit. The expected text stops before the
                              // number, so this row does not depend on the limit's value.
                              WriteFile(Path, std::string(MaxChecksumFileSize + 1, '\n'));
                          },
                          " испорчен: больше "},
        THostileChecksums{"UnknownPart",
                          [](const fs::path& Path) {
                              WriteFile(Path, ReadFile(Path) + std::string(64, 'a') +
                                                  "  data(part 4 of 3 ).spt\n");
                          },
                          " испорчен: строка 4: "},
        THostileChecksums{"LineMissingForAPart",
                          [](const fs::path& Path) {
                              const std::string sums = ReadFile(Path);
                              // Drops the last line. The search starts at size - 2 to pass over
                              // the final newline. With three lines of one letter each, 6
                              // characters in all, it starts at 4, finds the newline at 3 and
                              // keeps the first 4 characters, which are two whole lines.
                              WriteFile(Path,
                                        sums.substr(0, sums.rfind('\n', sums.size() - 2) + 1));
                          },
                          " испорчен: нет контрольной суммы части"},
        THostileChecksums{"PointsIntoProc",
                          [](const fs::path& Path) {
                              fs::remove(Path);
                              fs::create_symlink("/proc/self/mem", Path); // reading fails: EIO
                          },
                          " не читается: Ошибка ввода-вывода"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(CliVerifyTest, AChecksumFileNobodyMayReadStopsVerification) {
    WriteChecksums();
    // Root can read a file whatever its mode, so taking the rights away has an effect only because
    // the commands run through RunAsNobody.
    fs::permissions(ChecksumFile(), fs::perms::none);
    fs::permissions(Dir.Path(), fs::perms::all); // nobody reaches the project
    fs::permissions(Dir / "proj", fs::perms::all);
    fs::create_directory(Dir / "out");
    fs::permissions(Dir / "out", fs::perms::all);
    const std::string project = Dir / "proj/data.spr";
    const std::string out = Dir / "out";
    // Both exit codes and both error outputs come back in one string. The paths start from Dir
    // because the commands run in out, where the relative names used by the other tests would not
    // lead to the project.
    const std::string report = RunAsNobody([&] {
        const TCliResult verify = RunCli({"verify", project}, out);
        const TCliResult splice = RunCli({"splice", project, "-o", out, "-f"}, out);
        return std::to_string(verify.ExitCode) + " " + std::to_string(splice.ExitCode) + "\n" +
               verify.Err + splice.Err;
    });
    const std::string refusal = "Проверить части нельзя: файл контрольных сумм " + ChecksumFile() +
                                " не читается: Доступ "
                                "запрещён";
    // The output of verify comes first and its line ends after the reason; splice follows the same
    // reason with its question, which tells the two apart.
    EXPECT_TRUE(report.starts_with("1 1\n" + refusal + "\n")) << report;
    EXPECT_NE(report.find(refusal + ". Склеить без проверки?"), std::string::npos) << report;
    EXPECT_EQ(Dir.Entries("out"), std::vector<std::string>{});
}

TEST_F(CliVerifyTest, SpliceTakesNoVerify) {
    fs::create_directory(Dir / "out");
    const TCliResult r = Run({"splice", "proj/data.spr", "--no-verify", "-o", "out"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(ReadFile(Dir / "out/data.bin"), Pattern(100000));
}

struct TPartSizeRun {
    const char* Name;
    std::size_t FileSize;
    std::vector<std::string> Options;
    int Parts; // 0: refused with exit status 2
};

void PrintTo(const TPartSizeRun& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class CliPartSizeTest : public ::testing::TestWithParam<TPartSizeRun> {
protected:
    TTempDir Dir;
};

TEST_P(CliPartSizeTest, CutsIntoTheFewestPartsThatFit) {
    const auto& [name, fileSize, options, parts] = GetParam();
    WriteFile(Dir / "data.bin", Pattern(fileSize));
    std::vector<std::string> args{"slice", "data.bin"};
    args.insert(args.end(), options.begin(), options.end());
    const TCliResult r = RunCli(args, Dir.Path());
    // A refused command line must stop slice before it writes anything: data.bin stays alone in
    // the directory.
    if (parts == 0) {
        EXPECT_EQ(r.ExitCode, 2);
        EXPECT_TRUE(r.Err.starts_with("fileslicer-cli: ")) << r.Err;
        EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"data.bin"});
        return;
    }
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string count = std::to_string(parts);
    std::string joined;
    std::size_t largest = 0;
    for (int i = 1; i <= parts; ++i) {
        const std::string part =
            ReadFile(Dir / ("dataBin(part " + std::to_string(i) + " of " + count + " ).spt"));
        largest = std::max(largest, part.size());
        joined += part;
    }
    EXPECT_EQ(Dir.Entries().size(), static_cast<std::size_t>(parts) + 3); // source, project, sums
    EXPECT_EQ(joined, Pattern(fileSize));
    // The size given only fixes the number of parts; the bytes are then spread evenly, and this is
    // the division rounded up. 3001 bytes at 1000 need 4 parts, the largest being (3001 + 3) / 4 =
    // 751 bytes, not 1000.
    EXPECT_EQ(largest, (fileSize + parts - 1) / parts);
}

// The rows cover both ends of the range. Two parts are the least, so 10 bytes at 1K and an empty
// source both give 2; 999 are the most, so 1000 parts of one byte are refused.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CliPartSizeTest,
    ::testing::Values(TPartSizeRun{"ExactMultiple", 3000, {"-s", "1000"}, 3},
                      TPartSizeRun{"OneByteOver", 3001, {"--part-size", "1000"}, 4},
                      TPartSizeRun{"Suffix", 5000, {"--part-size=1K"}, 5},
                      TPartSizeRun{"SmallerThanSize", 10, {"-s1K"}, 2},
                      TPartSizeRun{"EmptySource", 0, {"-s", "1"}, 2},
                      TPartSizeRun{"NineHundredNinetyNine", 999, {"-s", "1"}, 999},
                      TPartSizeRun{"AThousandIsTooMany", 1000, {"-s", "1"}, 0},
                      TPartSizeRun{"NotASize", 100, {"-s", "10X"}, 0},
                      TPartSizeRun{"Zero", 100, {"-s", "0"}, 0},
                      TPartSizeRun{"WithoutValue", 100, {"-s"}, 0},
                      TPartSizeRun{"WithPartsCount", 100, {"-s", "10", "-n", "3"}, 0},
                      TPartSizeRun{"AfterPartsCount", 100, {"--parts=3", "--part-size=10"}, 0},
                      TPartSizeRun{"NoVerifyIsForSplice", 100, {"--no-verify"}, 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(CliPartSizeMessageTest, TooManyPartsAreRefusedWithTheCountNeeded) {
    TTempDir dir;
    WriteFile(dir / "data.bin", Pattern(5000));
    // 5000 / 5 = 1000 parts, one over the limit; the message must name that count and not merely
    // refuse.
    const TCliResult r = RunCli({"slice", "data.bin", "-s", "5"}, dir.Path());
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "fileslicer-cli: размер части слишком мал для этого файла: нужно частей — "
                     "1000, а можно не больше 999\n");
}

TEST(CliVerifyHelpTest, HelpShowsVerifyPartSizeAndNoVerify) {
    TTempDir dir;
    const TCliResult help = RunCli({"--help"}, dir.Path());
    EXPECT_EQ(help.ExitCode, 0);
    // Each text is looked for on its own, so the help around them may change freely; a miss prints
    // the text that was sought.
    for (const char* text : {"fileslicer-cli verify PROJECT", "[-s|--part-size SIZE]",
                             "fileslicer-cli slice film.mkv -s 4095M",
                             "--no-verify           не проверять контрольные суммы"})
        EXPECT_NE(help.Out.find(text), std::string::npos) << text;
}

} // namespace
