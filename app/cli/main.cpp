// fileslicer-cli: the command-line companion of Tovrin File Slicer.

#include "CliOptions.h"
#include "Commands.h"
#include "ConsoleIO.h"
#include "ProcessStart.h"
#include "StopSignal.h"

#include <clocale>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

int Run(const TCliOptions& Options) {
    switch (Options.Command) {
    case TCliCommand::Help:
        std::fputs(HelpText().c_str(), stdout);
        return ExitDone;
    case TCliCommand::Version:
        // FS_VERSION must be a string literal, since it is joined to its neighbours at compile
        // time.
        std::fputs("fileslicer-cli " FS_VERSION "\n", stdout);
        return ExitDone;
    case TCliCommand::Slice:
        return RunSlice(Options);
    case TCliCommand::Splice:
        return RunSplice(Options);
    case TCliCommand::Delete:
        return RunDelete(Options);
    case TCliCommand::Info:
        return RunInfo(Options);
    case TCliCommand::Verify:
        return RunVerify(Options);
    case TCliCommand::Repair:
        return RunRepair(Options);
    }
    // Reached only if Command holds none of the values above.
    return ExitUsage;
}

} // namespace

int main(int argc, char* argv[]) {
    // Comes before any output is formatted: the decimal separator in sizes follows this locale.
    std::setlocale(LC_ALL, "");
    // Installed before parsing, so an early signal is already kept as a flag for the command to
    // find.
    InstallStopHandlers();
    RaiseOpenFileLimit();
    KeepLargeBuffersApart();

    TCliOptions options;
    try {
        options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const EUsageError& error) {
        WriteErr(std::string("fileslicer-cli: ") + error.what());
        std::fputs(UsageText().c_str(), stderr);
        std::fputs("Подробнее: fileslicer-cli --help\n", stderr);
        return ExitUsage;
    }
    // Stays alive until main returns, so the hooks cover the whole command.
    const TConsoleHooks hooks(options.Force);

    int status = ExitNotDone;
    try {
        status = Run(options);
    } catch (const std::exception& error) {
        WriteErr(std::string("fileslicer-cli: ") + error.what());
        status = ExitNotDone;
    }
    // The close comes first in the condition, so it is done whatever the status. Its failure turns
    // success into ExitNotDone but leaves other statuses, such as that of a stopped run, as they
    // are.
    if (!CloseStandardOutput() && status == ExitDone)
        status = ExitNotDone;
    return status;
}
