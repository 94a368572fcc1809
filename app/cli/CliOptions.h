#pragma once
// The command line of fileslicer-cli, parsed into what one run should do.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

enum class TCliCommand { Help, Version, Slice, Splice, Delete, Info, Verify, Repair };

struct TCliOptions {
    TCliCommand Command = TCliCommand::Help;
    std::string Path;                           // SOURCE of slice, PROJECT of the others
    int PartsCount = 2;                         // slice -n
    std::optional<std::int64_t> PartSize;       // slice -s: the parts count follows from it
    std::optional<std::string> ProjectFileName; // slice -p
    std::optional<std::string> OutputDir;       // splice -o
    bool Force = false;                         // slice, splice -f
    bool Verify = true;                         // splice: false with --no-verify
    bool Trash = false;                         // delete --trash: to the desktop trash
    int RecoveryCount = 0;                      // slice -r
    std::vector<std::string> PartsDirs;         // splice, verify, repair --parts-dir
};

// A command line that does not follow the usage; what() says what is wrong.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name. Raises EUsageError on wrong usage.
TCliOptions ParseCommandLine(const std::vector<std::string>& Args);

// The short usage lines, and the full help text of --help.
std::string UsageText();
std::string HelpText();

// Exit statuses of the program.
enum TExitCode : int {
    ExitDone = 0,
    ExitNotDone = 1,
    ExitUsage = 2,
    ExitStopped = 130, // SIGINT or SIGTERM
    ExitHangUp = 129,  // SIGHUP: the terminal was closed
};
