#pragma once

#include <stdexcept>
#include <string>

// The reason for the system error ErrorCode (an errno value): the program's own Russian text
// for the common file errors (no space, file too large, permission denied, no such file,
// read-only file system, input/output error, name too long, too many links or symbolic link
// levels, is a directory) whatever the user's locale; the system's text for the rest.
std::string SystemErrorText(int ErrorCode);

// An operating-system file operation failed. what() reads "Path: reason".
class EInOutError : public std::runtime_error {
public:
    EInOutError(const std::string& Path, int ErrorCode);
    EInOutError(const std::string& Path, const std::string& Reason);

    const std::string& Path() const { return FPath; }
    int ErrorCode() const { return FErrorCode; } // errno, or 0 when the reason is our own

private:
    std::string FPath;
    int FErrorCode = 0;
};

// A failure of the engine with a fixed text: a short block write, a joined file whose size
// differs from the project, a refused project file, an output that would be the input.
class EEngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
