#include "Errors.h"

#include <cstring>

EInOutError::EInOutError(const std::string& Path, int ErrorCode)
    : std::runtime_error(Path + ": " + std::strerror(ErrorCode))
    , FPath(Path)
    , FErrorCode(ErrorCode) {}

EInOutError::EInOutError(const std::string& Path, const std::string& Reason)
    : std::runtime_error(Path + ": " + Reason)
    , FPath(Path) {}
