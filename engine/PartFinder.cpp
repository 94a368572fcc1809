/*
 * Settles where each part is read in two passes. Cheap lstat checks come first, and the search
 * starts only when a listed path holds no regular file and digests exist to recognise one by. It
 * then gathers the regular files of the directories, drops those standing at listed names, and
 * hashes the ones of exactly the right length until a digest matches. The digests are cached by
 * path, so parts of equal length share the reading.
 */
#include "PartFinder.h"

#include "BlockFile.h"
#include "Sha256.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>

namespace {

// A symbolic link fails this test even when it leads to a regular file, since lstat looks at the
// link itself.
bool IsPlainFile(const std::string& Path) {
    struct stat st {};
    return ::lstat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The SHA-256 of the file Path; empty when it cannot be read.
std::string FileDigest(const std::string& Path) {
    try {
        TBlockFile file = TBlockFile::OpenRead(Path);
        TSha256 hash;
        const std::size_t size = 1 << 20;
        const auto buffer = std::make_unique<char[]>(size);
        while (const std::size_t count = file.Read(buffer.get(), size))
            hash.Update(buffer.get(), count);
        return hash.Final();
    } catch (const std::exception&) {
        return {};
    }
}

// The regular files of Dirs, each once, with their sizes, in name order within each directory.
std::vector<std::pair<std::string, std::int64_t>> Candidates(const TFileNameList& Dirs) {
    std::vector<std::pair<std::string, std::int64_t>> files;
    for (const std::string& dir : Dirs) {
        std::vector<std::pair<std::string, std::int64_t>> inDir;
        std::error_code error;
        // Both the opening and each step report through error instead of raising: a directory that
        // cannot be opened gives no files, and one that fails midway keeps those listed before.
        for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
             it.increment(error)) {
            const std::string path = it->path().string();
            struct stat st {};
            if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                inDir.emplace_back(path, static_cast<std::int64_t>(st.st_size));
        }
        std::sort(inDir.begin(), inDir.end());
        // A file reached again through a repeated directory is dropped and its first path stays,
        // so earlier directories take precedence.
        for (const auto& file : inDir)
            if (std::none_of(files.begin(), files.end(), [&](const auto& Known) {
                    return IsSameFile(Known.first, file.first);
                }))
                files.push_back(file);
    }
    return files;
}

} // namespace

std::int64_t ProjectPartLength(const TProject& Project, std::size_t Part) {
    const auto count = static_cast<std::int64_t>(Project.PartNames.size());
    if (count == 0)
        return 0;
    // Rounded up: 5 bytes in 4 parts give a size of 2 and starts 0, 2, 4 and 6, hence lengths 2,
    // 2, 1 and, clamped from -1, 0.
    const std::int64_t partSize = (Project.FileSize + count - 1) / count;
    const std::int64_t start = partSize * static_cast<std::int64_t>(Part);
    return std::clamp<std::int64_t>(Project.FileSize - start, 0, partSize);
}

std::vector<TPartLocation> LocateParts(const TProject& Project, const TPartChecksums& Checksums,
                                       const TFileNameList& Dirs) {
    std::vector<TPartLocation> parts;
    bool anyMissing = false;
    for (const TFileName& part : Project.PartNames) {
        parts.push_back({part, false});
        anyMissing = anyMissing || !IsPlainFile(part);
    }
    if (!anyMissing || Checksums.State != TChecksumState::Present)
        return parts;
    // The list of parts cannot be empty here, as anyMissing is set by one of them.
    TFileNameList dirs{ExtractFileDir(Project.PartNames.front())};
    dirs.insert(dirs.end(), Dirs.begin(), Dirs.end());
    // A file at a listed part's name is that part, never another one renamed: it is not read.
    std::set<std::pair<dev_t, ino_t>> listed;
    // stat follows links here, so the target of a link at a listed name counts as listed too;
    // device and inode also catch other hard links to it.
    for (const TPartLocation& part : parts)
        if (struct stat st{}; ::stat(part.Path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            listed.emplace(st.st_dev, st.st_ino);
    auto candidates = Candidates(dirs);
    std::erase_if(candidates, [&](const auto& Candidate) {
        struct stat st {};
        return ::lstat(Candidate.first.c_str(), &st) == 0 &&
               listed.contains({st.st_dev, st.st_ino});
    });
    std::map<std::string, std::string> digests; // by path, computed once
    for (std::size_t j = 0; j < parts.size(); ++j) {
        const std::int64_t length = ProjectPartLength(Project, j);
        // An empty part is not searched for, since every empty file would match it.
        if (length == 0 || IsPlainFile(parts[j].Path))
            continue;
        for (const auto& [path, size] : candidates) {
            if (size != length)
                continue;
            // A failed read is cached as well, so an unreadable file is not tried again for the
            // next part of that length.
            auto known = digests.find(path);
            if (known == digests.end())
                known = digests.emplace(path, FileDigest(path)).first;
            if (known->second == Checksums.Digests[j]) {
                parts[j] = {path, true};
                break;
            }
        }
    }
    return parts;
}
