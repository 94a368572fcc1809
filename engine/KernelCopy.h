#pragma once
// Copying between two open files inside the kernel, without moving the bytes through the
// program's memory.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The most one call copies: progress is reported and the stop token looked at between chunks.
constexpr std::size_t KernelCopyChunkSize = 16 << 20;

// Copies up to Count bytes from the descriptor In at its offset to Out at its offset, moving
// both offsets (copy_file_range). Returns how many bytes were copied, 0 at the end of In; or
// nothing, having copied nothing, when the kernel cannot copy between these files here
// (another file system, an old kernel, a file system without the call): the caller then copies
// through memory from where the offsets stand. Raises EInOutError on any other failure: no
// space, a file too large or a quota exceeded name OutPath, the rest InPath.
std::optional<std::size_t> KernelCopy(int In, int Out, std::size_t Count, const std::string& InPath,
                                      const std::string& OutPath);
// The same from InOffset of In to OutOffset of Out, whatever offsets the descriptors stand at,
// which stay: several threads may copy through the same descriptors at once.
std::optional<std::size_t> KernelCopyAt(int In, std::int64_t InOffset, int Out,
                                        std::int64_t OutOffset, std::size_t Count,
                                        const std::string& InPath, const std::string& OutPath);
