// The companion at the edges of its process and its sources: few open files allowed, a
// source whose size says more than it holds, a project whose size line is the largest number.

#include "CliTestSupport.h"
#include "RunProgram.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

struct TFileLimit {
    const char* Name;
    const char* Limit; // prlimit's --nofile=SOFT:HARD
    int ExitCode;
};

void PrintTo(const TFileLimit& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class CliFileLimitTest : public ::testing::TestWithParam<TFileLimit> {};

// Every part stays open until all are named: 300 parts need more than a soft limit of 64
// open files. The companion raises it to the hard limit; where that is too low the run
// fails with a clear reason and leaves nothing behind.
TEST_P(CliFileLimitTest, ManyPartsUnderALowOpenFileLimit) {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' runtime opens a pipe of its own to check an object's type: with every
    // descriptor spent it reports the error object being made as invalid and ends the run.
    if (GetParam().ExitCode != 0)
        GTEST_SKIP() << "the sanitizer runtime needs free descriptors of its own";
#endif
    TTempDir dir;
    WriteFile(dir / "data.bin", Pattern(3000));
    const TProgramResult r = RunProgram({"prlimit", std::string("--nofile=") + GetParam().Limit,
                                         FILESLICER_CLI, "slice", "data.bin", "-s", "10"},
                                        dir.Path());
    ASSERT_NE(r.ExitCode, 127) << "prlimit could not start: " << r.Output;
    EXPECT_EQ(r.ExitCode, GetParam().ExitCode) << r.Output;
    if (GetParam().ExitCode == 0) {
        EXPECT_EQ(dir.Entries().size(), 303u); // the source, 300 parts, project, checksums
        std::string joined;
        for (int i = 1; i <= 300; ++i)
            joined += ReadFile(dir / ("dataBin(part " + std::to_string(i) + " of 300 ).spt"));
        EXPECT_EQ(joined, Pattern(3000));
    } else {
        EXPECT_NE(r.Output.find(": Слишком много открытых файлов: исчерпан предел открытых "
                                "файлов процесса\n"),
                  std::string::npos)
            << r.Output;
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"data.bin"});
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, CliFileLimitTest,
                         ::testing::Values(TFileLimit{"SoftLimitRaised", "64:4096", 0},
                                           TFileLimit{"HardLimitTooLow", "64:64", 1}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A /sys file reports a size of a page and holds a few bytes: the message says what was read.
TEST(CliSourceTest, ASourceHoldingLessThanItsSizeSaysWhatWasRead) {
    const std::string source = "/sys/devices/system/cpu/online";
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0 || st.st_size != 4096)
        GTEST_SKIP() << source << " is not a file of 4096 reported bytes here";
    TTempDir dir;
    const TCliResult r = RunCli({"slice", source, "-p", "proj"}, dir.Path());
    EXPECT_EQ(r.ExitCode, 1);
    const std::string read = std::to_string(ReadFile(source).size());
    EXPECT_EQ(r.Err, "Разделение файла прервано\nИз файла " + source + " прочитано " + read +
                         " байт, а его размер 4096 байт\n");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

// Size lines at and near the largest 64-bit number: a clear refusal, nothing written, in
// the kernel's copy and in the verified copy alike.
struct THugeSize {
    const char* Name;
    const char* SizeLine;
    bool NoVerify;
};

void PrintTo(const THugeSize& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class CliHugeSizeTest : public ::testing::TestWithParam<THugeSize> {};

TEST_P(CliHugeSizeTest, IsRefusedWithoutOverflow) {
    TTempDir dir;
    WriteFile(dir / "p(part 1 of 2 ).spt", Pattern(100));
    WriteFile(dir / "p(part 2 of 2 ).spt", Pattern(100));
    WriteFile(dir / "p.spr", std::string("p.bin\r\n") + GetParam().SizeLine +
                                 "\r\np(part 1 of 2 ).spt\r\np(part 2 of 2 ).spt\r\n");
    fs::create_directory(dir / "out");
    std::vector<std::string> args{"splice", "p.spr", "-o", "out"};
    if (GetParam().NoVerify)
        args.push_back("--no-verify");
    const TCliResult r = RunCli(args, dir.Path());
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "Склеивание файла прервано\nРазмер склеенного файла " + (dir / "out/p.bin") +
                         " не совпадает с размером, указанным в проекте (" + GetParam().SizeLine +
                         " байт)\n");
    EXPECT_EQ(dir.Entries("out"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    SizeLines, CliHugeSizeTest,
    ::testing::Values(THugeSize{"LargestInKernel", "9223372036854775807", true},
                      THugeSize{"LargestVerified", "9223372036854775807", false},
                      THugeSize{"OneLessInKernel", "9223372036854775806", true},
                      THugeSize{"HalfInKernel", "4611686018427387904", true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
