#include "FSUtils.h"
std::int64_t FileSizeByName(const std::string&) { return -1; }
std::string FileSizeToStr(std::int64_t) { return {}; }
