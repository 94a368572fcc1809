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

// What an EEngineError is about, for the programs to say what the user can do about it.
enum class TEngineErrorKind {
    Other,
    DamagedFile,   // a part does not match its checksum
    NameTooLong,   // a name the run would create is longer than its directory allows
    PathTooLong,   // a path the run would create is longer than the system allows
    InUse,         // another run holds the project or the file
    SourceChanged, // the source changed while it was being sliced
};

// A failure of the engine with a fixed text: a joined file whose size differs from the
// project, a refused project file, an output that would be the input, a project in use.
class EEngineError : public std::runtime_error {
public:
    explicit EEngineError(const std::string& What, TEngineErrorKind Kind = TEngineErrorKind::Other)
        : std::runtime_error(What)
        , FKind(Kind) {}

    TEngineErrorKind Kind() const { return FKind; }

private:
    TEngineErrorKind FKind;
};
