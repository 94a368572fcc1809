#include "KernelCopy.h"

#include "Errors.h"

#include <cerrno>
#include <unistd.h>

namespace {

// The failures that only say the kernel cannot copy between these two files.
bool MeansNotSupportedHere(int Error) {
    return Error == EXDEV || Error == ENOSYS || Error == EOPNOTSUPP || Error == EINVAL;
}

bool IsOutputFailure(int Error) {
    return Error == ENOSPC || Error == EFBIG || Error == EDQUOT;
}

} // namespace

std::optional<std::size_t> KernelCopy(int In, int Out, std::size_t Count, const std::string& InPath,
                                      const std::string& OutPath) {
    for (;;) {
        const ssize_t n = ::copy_file_range(In, nullptr, Out, nullptr, Count, 0);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        const int error = errno;
        if (error == EINTR)
            continue;
        if (MeansNotSupportedHere(error))
            return std::nullopt;
        throw EInOutError(IsOutputFailure(error) ? OutPath : InPath, error);
    }
}
