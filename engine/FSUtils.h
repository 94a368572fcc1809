#pragma once

#include <cstdint>
#include <string>

// The size in bytes of the file (or directory entry) named, or -1 when there is none.
std::int64_t FileSizeByName(const std::string& FileName);

// The display text of a byte count: "1023 bytes", "1.50 KB", "3540 KB (3.46 MB)", with the
// decimal separator of the user's locale.
std::string FileSizeToStr(std::int64_t Size);
