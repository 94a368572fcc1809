#pragma once
// Slicing by part size: the SIZE of `slice -s` and the parts count it gives for a file.

#include <cstdint>
#include <string>

// The most parts a slice by part size may make.
constexpr int MaxPartsBySize = 999;

// Reads SIZE as `split -b` does: a positive decimal number of bytes, optionally followed by
// K, M, G, T, P or E (powers of 1024, also written KiB, MiB ...; "k" and "m" too) or KB, MB,
// GB ... (powers of 1000). Raises EUsageError for anything else, for 0, and for a size
// beyond 2^63 - 1 bytes.
std::int64_t ParsePartSize(const std::string& Text);

// The smallest parts count that cuts FileSize bytes into equal parts (the last one shorter)
// of at most PartSize bytes, and at least 2. Raises EUsageError when that takes more than
// MaxPartsBySize parts.
int PartsCountForSize(std::int64_t FileSize, std::int64_t PartSize);
