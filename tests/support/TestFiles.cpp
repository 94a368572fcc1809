/*
 * Gives tests real files to work on: a temporary directory that cleans up after itself, plain
 * helpers that throw when a read or write fails, and a run under a file-size limit, which goes
 * through ReportFromChild so that the limit binds the child alone.
 */
#include "TestFiles.h"

#include "RunAsNobody.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TTempDir::TTempDir() {
    // mkdtemp writes the chosen name over the six X, so the pattern has to be a string it may
    // change.
    std::string pattern = (fs::temp_directory_path() / "fileslicer-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    FPath = fs::canonical(pattern).string() + "/";
}

TTempDir::~TTempDir() {
    std::error_code error;
    // Restore the owner's bits so that everything can be removed.
    fs::permissions(FPath, fs::perms::owner_all, fs::perm_options::add, error);
    // A directory gets its bits back in the loop body, before the increment descends into it.
    // Links are passed over because the change would land on their target, perhaps outside this
    // directory.
    for (auto it = fs::recursive_directory_iterator(FPath, error);
         it != fs::recursive_directory_iterator(); it.increment(error))
        if (!it->is_symlink(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(FPath, error);
}

std::vector<std::string> TTempDir::Entries(const std::string& Sub) const {
    return DirectoryEntries(FPath + Sub);
}

std::vector<std::string> DirectoryEntries(const std::string& Dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Pattern(std::int64_t Size) {
    std::string bytes(static_cast<std::size_t>(Size), '\0');
    // Pattern(253), for example, ends with the bytes 250, 0, 1.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

void WriteFile(const std::string& Path, const std::string& Bytes) {
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    // Flushing here brings a failed write to light; left to the destructor it would go unnoticed.
    if (!out.flush())
        throw std::runtime_error("cannot write " + Path);
}

std::string ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + Path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Exists(const std::string& Path) {
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0;
}

void SetReadOnly(const std::string& Path, bool ReadOnly) {
    if (ReadOnly)
        fs::permissions(Path,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    else
        fs::permissions(Path, fs::perms::owner_write, fs::perm_options::add);
}

std::string RunWithFileSizeLimit(std::int64_t Limit, const std::function<void()>& Action) {
    const auto limitFileSize = [Limit] {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // child.
        const rlimit limit{static_cast<rlim_t>(Limit), static_cast<rlim_t>(Limit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    return ReportFromChild(
        limitFileSize,
        [&Action] {
            // If this throws, ReportFromChild returns the exception's text in place of "no error".
            Action();
            return std::string("no error");
        },
        false);
}
