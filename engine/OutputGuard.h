#pragma once

#include "EngineTypes.h"
#include "FileService.h"

#include <utility>

// Deletes the files it holds when it goes out of scope, on every path, unless Keep() was
// called: what a run wrote is removed when the run is stopped or fails.
class TOutputGuard {
public:
    explicit TOutputGuard(TFileNameList Files = {})
        : FFiles(std::move(Files)) {}
    TOutputGuard(const TOutputGuard&) = delete;
    TOutputGuard& operator=(const TOutputGuard&) = delete;
    ~TOutputGuard() {
        if (!FKept)
            for (const TFileName& file : FFiles)
                DeleteFile(file); // a file never created is simply not found
    }

    void Add(TFileName File) { FFiles.push_back(std::move(File)); }
    void Keep() { FKept = true; }

private:
    TFileNameList FFiles;
    bool FKept = false;
};
