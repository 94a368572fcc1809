#pragma once
// The command line of the benchmarks that time another program: [--runs N] PROGRAM [ARGUMENT]...

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

struct TProgramRuns {
    int Runs = 0;
    std::vector<char*> Argv; // PROGRAM and its arguments, ended by a null pointer, for exec
};

// Reads the command line; prints the usage line of Name to standard error and returns nothing
// when no program is given.
inline std::optional<TProgramRuns> ReadProgramRuns(int argc, char* argv[], const char* Name,
                                                   int DefaultRuns) {
    TProgramRuns result{DefaultRuns, {}};
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--runs") == 0) {
        result.Runs = std::max(1, std::atoi(argv[2]));
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [--runs N] PROGRAM [ARGUMENT]...\n", Name);
        return std::nullopt;
    }
    result.Argv.assign(argv + first, argv + argc);
    result.Argv.push_back(nullptr);
    return result;
}

// The median of Values (not empty).
inline double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    const std::size_t n = Values.size();
    return n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}
