#pragma once
// Runs an outside program (a system tool such as sha256sum) to its end, for tests that check
// our files against the tools users check them with.

#include <string>
#include <vector>

struct TProgramResult {
    int ExitCode = -1;  // the exit status (127: could not start), or -1 when it was killed
    std::string Output; // standard output and standard error together
};

// Runs Argv (Argv[0] looked up on PATH) in the directory WorkDir, standard input from
// /dev/null, and waits for it.
TProgramResult RunProgram(const std::vector<std::string>& Argv, const std::string& WorkDir);
