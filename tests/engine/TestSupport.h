#pragma once
// Helpers for engine tests: a temporary directory removed with everything in it, and
// whole-file reads and writes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    // The directory, ending with "/".
    const std::string& Path() const { return FPath; }
    std::string operator/(const std::string& Name) const { return FPath + Name; }
    // Names of the entries in the directory, sorted.
    std::vector<std::string> Entries() const;

private:
    std::string FPath;
};

// Bytes 0, 1, 2 ... 250, 0, 1 ... (a prime period, so misplaced blocks show).
std::string PatternBytes(std::int64_t Size);
void WriteFileBytes(const std::string& Path, const std::string& Bytes);
std::string ReadFileBytes(const std::string& Path);
void MakeReadOnly(const std::string& Path);

// Runs Action in a child process whose file-size limit is Limit bytes (what a full disk does
// to a writer); returns the text of the exception it raised, or "no error".
std::string RunWithFileSizeLimit(std::int64_t Limit, const std::function<void()>& Action);
