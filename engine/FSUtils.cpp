#include "FSUtils.h"

#include <clocale>
#include <sys/stat.h>

namespace {

constexpr std::int64_t KiB = 1024;
constexpr std::int64_t MiB = 1024 * 1024;

// Value / Unit rounded half up to two decimals, with the locale's decimal separator.
// Exact: Value / Unit is computed in integers, so a tie such as 1.125 always goes up.
std::string FormatTwoDecimals(std::int64_t Value, std::int64_t Unit) {
    const std::int64_t whole = Value / Unit;
    const std::int64_t rest = Value % Unit;
    const std::int64_t hundredths = whole * 100 + (rest * 100 + Unit / 2) / Unit;
    const std::int64_t cents = hundredths % 100;
    const char* separator = std::localeconv()->decimal_point;
    return std::to_string(hundredths / 100) + (separator && *separator ? separator : ".") +
           (cents < 10 ? "0" : "") + std::to_string(cents);
}

// Value / Unit rounded to the nearest integer, ties to even.
std::int64_t RoundHalfEven(std::int64_t Value, std::int64_t Unit) {
    const std::int64_t whole = Value / Unit;
    const std::int64_t twiceRest = (Value % Unit) * 2;
    if (twiceRest > Unit || (twiceRest == Unit && whole % 2 != 0))
        return whole + 1;
    return whole;
}

} // namespace

std::int64_t FileSizeByName(const std::string& FileName) {
    struct stat st {};
    if (::stat(FileName.c_str(), &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::string FileSizeToStr(std::int64_t Size) {
    if (Size < KiB)
        return std::to_string(Size) + " bytes";
    if (Size > 100 * KiB)
        return std::to_string(RoundHalfEven(Size, KiB)) + " KB (" + FormatTwoDecimals(Size, MiB) +
               " MB)";
    return FormatTwoDecimals(Size, KiB) + " KB";
}
