#pragma once
// Real files for tests: a temporary directory removed with everything in it, a recognisable
// byte pattern, whole-file reads and writes, read-only switching, directory listings, and a
// run under a file-size limit.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr std::int64_t MiB = 1 << 20;
// SHA-256 of no bytes, as sha256sum prints it.
inline const std::string EmptyDigest =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    // The directory without symbolic links on the way, ending with "/".
    const std::string& Path() const { return FPath; }
    std::string operator/(const std::string& Name) const { return FPath + Name; }
    // Names of the entries in the directory, or in its subdirectory Sub, sorted.
    std::vector<std::string> Entries(const std::string& Sub = "") const;

private:
    std::string FPath;
};

// Names of the entries in Dir, hidden ones included, sorted.
std::vector<std::string> DirectoryEntries(const std::string& Dir);

// Bytes 0, 1, 2 ... 250, 0, 1 ... (a prime period, so a misplaced or repeated block shows).
std::string Pattern(std::int64_t Size);
// Replaces the whole content of Path with Bytes; throws when it cannot.
void WriteFile(const std::string& Path, const std::string& Bytes);
// The whole content of Path; throws when it cannot be read.
std::string ReadFile(const std::string& Path);
// True when Path names something, following symbolic links.
bool Exists(const std::string& Path);
// Clears every write bit of Path (ReadOnly) or gives the owner the write bit back.
void SetReadOnly(const std::string& Path, bool ReadOnly);

// Runs Action in a child process whose file-size limit is Limit bytes (what a full disk does
// to a writer); returns the text of the exception it raised, or "no error".
std::string RunWithFileSizeLimit(std::int64_t Limit, const std::function<void()>& Action);
