/*
 * Gives tests a scratch directory and whole-file helpers. The directory exists on disk from
 * constructor to destructor, so paths built from it must not outlive the object. Failing to create
 * it, or to write or open a file, raises std::runtime_error, while clean-up ignores file system
 * errors.
 */
#include "TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>

namespace fs = std::filesystem;

TTempDir::TTempDir() {
    std::string pattern = (fs::temp_directory_path() / "fileslicer-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    FPath = pattern + "/";
}

TTempDir::~TTempDir() {
    std::error_code error;
    // Restore write bits so that everything can be removed.
    for (auto it = fs::recursive_directory_iterator(FPath, error);
         it != fs::recursive_directory_iterator(); it.increment(error))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(FPath, error);
}

std::vector<std::string> TTempDir::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(FPath))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no set order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string PatternBytes(std::int64_t Size) {
    std::string bytes(static_cast<std::size_t>(Size), '\0');
    // Byte 251 is 0 again and byte 8192 is 160, so neighbouring 8192-byte blocks differ.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

void WriteFileBytes(const std::string& Path, const std::string& Bytes) {
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    // A failed open also leaves the stream failed, so the one check after flush covers opening and
    // writing.
    out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + Path);
}

std::string ReadFileBytes(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + Path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void MakeReadOnly(const std::string& Path) {
    fs::permissions(Path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}
