#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The size in bytes of the file (or directory entry) named, or -1 when there is none.
std::int64_t FileSizeByName(const std::string& FileName);

// The display text of a byte count: "1023 bytes", "1.50 KB", "3540 KB (3.46 MB)", with the
// decimal separator of the user's locale.
std::string FileSizeToStr(std::int64_t Size);

// The smallest parts count, at least 2, whose parts (the exact ceiling of FileSize ÷ count)
// hold at most Limit bytes each; Limit > 0.
std::int64_t PartsCountToFit(std::int64_t FileSize, std::int64_t Limit);

// A size the user typed: a decimal number (with "." or "," before a fraction) and an optional
// unit, upper or lower case, with or without a space: Б/B/bytes, К/КБ/K/KB/KiB, М/МБ/M/MB/MiB,
// Г/ГБ/G/GB/GiB, Т/ТБ/T/TB/TiB, all powers of 1024 as FileSizeToStr shows them. The byte count,
// rounded down; nothing for any other text, for less than one byte, or beyond 2^62 bytes.
std::optional<std::int64_t> ParseSizeText(const std::string& Text);
