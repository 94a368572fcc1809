// Writes seed inputs for the recovery reader's fuzz target with the program's own writer: the
// recovery files of a few small projects, into the directory given as the only argument.

#include "RecoveryLayout.h"
#include "SliceRecovery.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int Argc, char** Argv) {
    if (Argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", Argv[0]);
        return 2;
    }
    const std::string dir = std::string(Argv[1]) + "/";
    const struct {
        int PartsCount, RecoveryCount;
        std::int64_t SourceSize;
    } projects[] = {{2, 1, 100}, {3, 2, 0}, {5, 3, 1000}, {1, 1, 5000}, {247, 8, 300}};
    try {
        for (const auto& p : projects) {
            const std::string name = dir + std::to_string(p.PartsCount) + "-" +
                                     std::to_string(p.RecoveryCount) + "-" +
                                     std::to_string(p.SourceSize);
            {
                TBlockFile source = TBlockFile::Create(name + ".source");
                for (std::int64_t i = 0; i < p.SourceSize; ++i) {
                    const char byte = static_cast<char>(i * 7 + 3);
                    source.Write(&byte, 1);
                }
                source.Close();
            }
            const TRecoveryLayout layout =
                MakeRecoveryLayout(p.PartsCount, p.RecoveryCount, p.SourceSize);
            // The parts are written too, and removed: only the recovery files are seeds.
            std::vector<std::string> paths;
            for (int i = 0; i < p.PartsCount + p.RecoveryCount; ++i)
                paths.push_back(i < p.PartsCount
                                    ? name + ".part" + std::to_string(i + 1)
                                    : name + ".rec" + std::to_string(i - p.PartsCount + 1));
            const std::vector<std::string> parts(paths.begin(), paths.begin() + p.PartsCount);
            const std::vector<std::string> recovery(paths.begin() + p.PartsCount, paths.end());
            WriteSlicedRows(name + ".source", layout, parts, recovery);
            std::remove((name + ".source").c_str());
            for (int i = 0; i < p.PartsCount; ++i)
                std::remove(paths[i].c_str());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
