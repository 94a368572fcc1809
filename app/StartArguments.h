#pragma once
// The window program's command line: one optional file, or --help, or --version.

#include <string>
#include <vector>

struct TStartArguments {
    enum class TAction { Run, Help, Version, UsageError };
    TAction Action = TAction::Run;
    std::string FileName; // Run: the file to open, "" for none
    std::string Error;    // UsageError: what is wrong, in Russian
};

// Reads the arguments after the program name (Qt's own options already taken out).
// "--help"/"-h" anywhere before "--" wins, then "--version"; "--" ends the options.
TStartArguments ParseStartArguments(const std::vector<std::string>& Args);

// The text of --help, ending in a newline.
std::string StartHelpText();
