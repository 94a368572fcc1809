// Ctrl-C, SIGTERM and SIGHUP during a long slice or splice: exit status 130 (129 for SIGHUP),
// everything the run wrote removed, an old target untouched. Sources and parts are sparse files,
// quick to make.

#include "CliTestSupport.h"
#include "TestFiles.h"

#include <csignal>
#include <gtest/gtest.h>

namespace {

constexpr std::uintmax_t GiB = 1024ull * 1024 * 1024;

struct TStopSignal {
    const char* Name;
    int Number;
    int ExitCode;
};

void PrintTo(const TStopSignal& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class CliStopTest : public ::testing::TestWithParam<TStopSignal> {
protected:
    // Starts the companion, waits until Started holds (the copy has begun), sends the signal.
    TCliResult StopWhen(const std::vector<std::string>& Args,
                        const std::function<bool()>& Started) {
        TCliProcess cli(Args, Dir.Path());
        const bool started = WaitUntil([&] { return Started() || !cli.Running(); });
        EXPECT_TRUE(started && cli.Running()) << "the run ended before it could be stopped";
        cli.Signal(GetParam().Number);
        return cli.Wait();
    }

    TTempDir Dir;
};

TEST_P(CliStopTest, StoppedSliceLeavesOnlyTheSource) {
    WriteFile(Dir / "big.bin", "");
    fs::resize_file(Dir / "big.bin", 4 * GiB);
    // The parts stay unnamed until the end; the run's hidden lock file shows it has begun.
    const TCliResult r =
        StopWhen({"slice", "big.bin", "-n", "3"}, [&] { return Dir.Entries().size() > 1; });
    EXPECT_EQ(r.ExitCode, GetParam().ExitCode);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "Разделение файла прервано пользователем\n");
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"big.bin"});
    EXPECT_EQ(fs::file_size(Dir / "big.bin"), 4 * GiB);
}

TEST_P(CliStopTest, StoppedRecoverySliceLeavesOnlyTheSource) {
    WriteFile(Dir / "big.bin", "");
    fs::resize_file(Dir / "big.bin", 4 * GiB);
    const TCliResult r = StopWhen({"slice", "big.bin", "-n", "3", "-r", "2"},
                                  [&] { return Dir.Entries().size() > 1; });
    EXPECT_EQ(r.ExitCode, GetParam().ExitCode);
    EXPECT_EQ(r.Err, "Разделение файла прервано пользователем\n");
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"big.bin"});
}

TEST_P(CliStopTest, StoppedSpliceLeavesTheOldTargetAndTheParts) {
    const std::vector<std::string> parts{"big(part 1 of 3 ).spt", "big(part 2 of 3 ).spt",
                                         "big(part 3 of 3 ).spt"};
    std::string project = "big.bin\r\n" + std::to_string(3 * GiB) + "\r\n";
    for (const std::string& part : parts) {
        WriteFile(Dir / part, "");
        fs::resize_file(Dir / part, GiB);
        project += part + "\r\n";
    }
    WriteFile(Dir / "big.spr", project);
    fs::create_directory(Dir / "out");
    const std::string oldTarget = "old target";
    WriteFile(Dir / "out/big.bin", oldTarget);

    const TCliResult r = StopWhen({"splice", "big.spr", "-o", "out", "-f"},
                                  [&] { return Dir.Entries("out").size() > 1; });
    EXPECT_EQ(r.ExitCode, GetParam().ExitCode);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "Склеивание файла прервано пользователем\n");
    EXPECT_EQ(Dir.Entries("out"), std::vector<std::string>{"big.bin"});
    // The size first: a run that went on to the end left 3 GiB there, too much to read.
    ASSERT_EQ(fs::file_size(Dir / "out/big.bin"), oldTarget.size());
    EXPECT_EQ(ReadFile(Dir / "out/big.bin"), oldTarget);
    EXPECT_EQ(ReadFile(Dir / "big.spr"), project);
    for (const std::string& part : parts)
        EXPECT_EQ(fs::file_size(Dir / part), GiB);
}

INSTANTIATE_TEST_SUITE_P(Signals, CliStopTest,
                         ::testing::Values(TStopSignal{"SIGINT", SIGINT, 130},
                                           TStopSignal{"SIGTERM", SIGTERM, 130},
                                           TStopSignal{"SIGHUP", SIGHUP, 129}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
