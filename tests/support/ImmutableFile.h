#pragma once
// A file made immutable for the length of a test: not even root may delete, rename or
// change it. The flag is cleared again when the object goes, on every path out of the
// test, so no undeletable file outlives it.

#include <string>

class TImmutableFile {
public:
    // Sets the flag on Path; Made() tells whether the file system allowed it.
    explicit TImmutableFile(std::string Path);
    ~TImmutableFile();
    TImmutableFile(const TImmutableFile&) = delete;
    TImmutableFile& operator=(const TImmutableFile&) = delete;

    bool Made() const { return FMade; }

private:
    std::string FPath;
    bool FMade = false;
};
