/*
 * Wraps copy_file_range for two callers: one copies at the descriptors' own offsets, the other at
 * offsets it names. Both go through one loop that sorts the outcome into a byte count, an empty
 * result that tells the caller to copy another way, or an exception naming the file at fault.
 */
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

std::optional<std::size_t> Copy(int In, loff_t* InOffset, int Out, loff_t* OutOffset,
                                std::size_t Count, const std::string& InPath,
                                const std::string& OutPath) {
    for (;;) {
        const ssize_t n = ::copy_file_range(In, InOffset, Out, OutOffset, Count, 0);
        // The count may be less than Count, so a caller goes on from what was really copied.
        if (n >= 0)
            return static_cast<std::size_t>(n);
        // Saved at once, since later calls may change errno.
        const int error = errno;
        if (error == EINTR)
            continue;
        if (MeansNotSupportedHere(error))
            return std::nullopt;
        throw EInOutError(IsOutputFailure(error) ? OutPath : InPath, error);
    }
}

} // namespace

std::optional<std::size_t> KernelCopy(int In, int Out, std::size_t Count, const std::string& InPath,
                                      const std::string& OutPath) {
    return Copy(In, nullptr, Out, nullptr, Count, InPath, OutPath);
}

std::optional<std::size_t> KernelCopyAt(int In, std::int64_t InOffset, int Out,
                                        std::int64_t OutOffset, std::size_t Count,
                                        const std::string& InPath, const std::string& OutPath) {
    // The kernel advances these local copies, not the descriptors' offsets; the caller moves its
    // own by the returned count.
    loff_t in = InOffset;
    loff_t out = OutOffset;
    return Copy(In, &in, Out, &out, Count, InPath, OutPath);
}
