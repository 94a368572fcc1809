/*
 * Measures files, writes sizes as text, reads sizes typed by a user and works out how many parts a
 * size limit calls for. Formatting stays in integers so that ties round predictably; parsing uses
 * long double because a typed size may have a fraction.
 */
#include "FSUtils.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <sys/stat.h>
#include <utility>

namespace {

constexpr std::int64_t KiB = 1024;
constexpr std::int64_t MiB = 1024 * 1024;

// Value / Unit rounded half up to two decimals, with the locale's decimal separator.
// Exact: Value / Unit is computed in integers, so a tie such as 1.125 always goes up.
std::string FormatTwoDecimals(std::int64_t Value, std::int64_t Unit) {
    const std::int64_t whole = Value / Unit;
    const std::int64_t rest = Value % Unit;
    // For 1152 / 1024 the rest is 128 and (12800 + 512) / 1024 = 13, giving 1.13. Whole is added
    // first so that a carry works: 2047 / 1024 gives 100 + 100 hundredths, or 2.00.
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
    // Twice the rest is compared with Unit to avoid halves: 1536 / 1024 is a tie on odd 1 and
    // gives 2, 2560 / 1024 a tie on even 2 and stays 2.
    if (twiceRest > Unit || (twiceRest == Unit && whole % 2 != 0))
        return whole + 1;
    return whole;
}

} // namespace

std::int64_t FileSizeByName(const std::string& FileName) {
    struct stat st {};
    // Follows symbolic links; every failure gives -1, not just a missing file.
    if (::stat(FileName.c_str(), &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::string FileSizeToStr(std::int64_t Size) {
    if (Size < KiB)
        return std::to_string(Size) + " bytes";
    // Exactly 102400 still prints as 100.00 KB; 102401 becomes 100 KB (0.10 MB).
    if (Size > 100 * KiB)
        return std::to_string(RoundHalfEven(Size, KiB)) + " KB (" + FormatTwoDecimals(Size, MiB) +
               " MB)";
    return FormatTwoDecimals(Size, KiB) + " KB";
}

std::int64_t PartsCountToFit(std::int64_t FileSize, std::int64_t Limit) {
    // Rounds up without a sum that could overflow: 10 by 4 gives 3, while 3 by 4 is raised to 2.
    // Limit must not be 0.
    return std::max<std::int64_t>(2, FileSize / Limit + (FileSize % Limit != 0));
}

namespace {

// The power of 1024 a size unit stands for; -1 for an unknown unit.
int UnitPower(std::string Unit) {
    // Works byte by byte, so it cannot fold UTF-8 Cyrillic; the table therefore lists those units
    // in their case variants.
    for (char& c : Unit)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::pair<const char*, int> units[] = {
        {"", 0},   {"б", 0},   {"b", 0},   {"bytes", 0}, {"к", 1},   {"кб", 1}, {"k", 1},
        {"kb", 1}, {"kib", 1}, {"м", 2},   {"мб", 2},    {"m", 2},   {"mb", 2}, {"mib", 2},
        {"г", 3},  {"гб", 3},  {"g", 3},   {"gb", 3},    {"gib", 3}, {"т", 4},  {"тб", 4},
        {"t", 4},  {"tb", 4},  {"tib", 4}, {"К", 1},     {"КБ", 1},  {"Кб", 1}, {"М", 2},
        {"МБ", 2}, {"Мб", 2},  {"Г", 3},   {"ГБ", 3},    {"Гб", 3},  {"Т", 4},  {"ТБ", 4},
        {"Тб", 4}, {"Б", 0},   {"кБ", 1},  {"мБ", 2},    {"гБ", 3},  {"тБ", 4}};
    for (const auto& [name, power] : units)
        if (Unit == name)
            return power;
    return -1;
}

} // namespace

std::optional<std::int64_t> ParseSizeText(const std::string& Text) {
    std::size_t i = 0;
    while (i < Text.size() && Text[i] == ' ')
        ++i;
    long double whole = 0, scale = 1;
    bool digits = false, fraction = false;
    for (; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            if (fraction)
                whole += (scale /= 10) * (c - '0');
            else
                whole = whole * 10 + (c - '0');
        } else if ((c == '.' || c == ',') && !fraction) {
            // A second separator ends the number and falls into the unit, so "1.2.3" is refused.
            fraction = true;
        } else {
            break;
        }
    }
    std::string unit = Text.substr(i);
    while (!unit.empty() && unit.front() == ' ')
        unit.erase(0, 1);
    while (!unit.empty() && unit.back() == ' ')
        unit.pop_back();
    const int power = UnitPower(unit);
    if (!digits || power < 0)
        return std::nullopt;
    // "1,5 кб" arrives as 1.5 with power 1 and becomes 1536.
    for (int p = 0; p < power; ++p)
        whole *= 1024;
    // Checked before the cast, as converting an out-of-range value is undefined; the cast then
    // drops any fraction of a byte.
    if (whole < 1 || whole > static_cast<long double>(std::int64_t{1} << 62))
        return std::nullopt;
    return static_cast<std::int64_t>(whole);
}
