#pragma once

#include "StagedFile.h"

#include <vector>

// Withdraws the files a run has committed when it goes out of scope, on every path, unless
// Keep() was called: when a later step of the run fails, every name it gave is removed
// again and every file it replaced is back under its name. Only the run's own files go;
// whatever another program put at a name since stays.
class TOutputGuard {
public:
    TOutputGuard() = default;
    TOutputGuard(const TOutputGuard&) = delete;
    TOutputGuard& operator=(const TOutputGuard&) = delete;
    ~TOutputGuard() {
        if (!FKept)
            for (TStagedFile* file : FFiles)
                file->Withdraw();
    }

    // Commits File and withdraws it with the others should the run fail later.
    void Commit(TStagedFile& File) {
        FFiles.push_back(&File);
        File.Commit();
    }
    // The run keeps its files: the files they replaced go (TStagedFile::ReleaseReplaced).
    void Keep() {
        FKept = true;
        for (TStagedFile* file : FFiles)
            file->ReleaseReplaced();
    }

private:
    std::vector<TStagedFile*> FFiles;
    bool FKept = false;
};
