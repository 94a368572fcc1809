#pragma once

#include <stdexcept>
#include <string>

// The reason for the system error ErrorCode (an errno value), in Russian whatever the user's
// locale: the program's own text for the errors a file operation meets (no space, quota, file
// too large, too many open files, not implemented, not supported, read-only file system...),
// "Системная ошибка N" for any other. Every system reason the programs show comes from here.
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

// A failure of the engine with a fixed text: a joined file whose size differs from the
// project, a refused project file, an output that would be the input, a project in use.
class EEngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
