/*
 * Reads a part size such as "4095M" into bytes and works out how many parts of that size a file
 * needs. The two functions are independent steps: the size is parsed without knowing the file, and
 * the limit on parts is checked only once the file size is known.
 */
#include "PartSize.h"
#include "CliOptions.h"

#include <charconv>
#include <limits>
#include <string_view>

namespace {

struct TUnit {
    std::string_view Letters; // the letters that may start the suffix
    int Power;                // of 1024 or 1000
};

// Lower case is accepted for K and M only, so "5g" is not a size.
constexpr TUnit Units[] = {{"Kk", 1}, {"Mm", 2}, {"G", 3}, {"T", 4}, {"P", 5}, {"E", 6}};

[[noreturn]] void RaiseNotASize(const std::string& Text) {
    throw EUsageError("размер части должен быть целым числом байтов больше нуля, можно с "
                      "суффиксом K, M, G или T, а не «" +
                      Text + "»");
}

// The multiplier a suffix stands for: 1 for none, 0 when it is not a size suffix.
std::int64_t SuffixMultiplier(std::string_view Suffix) {
    if (Suffix.empty())
        return 1;
    for (const TUnit& unit : Units) {
        if (unit.Letters.find(Suffix[0]) == std::string_view::npos)
            continue;
        const std::string_view tail = Suffix.substr(1);
        // "K" and "KiB" give 1024 and "KB" gives 1000. Any other tail, such as "Kb", gives base 0
        // and so a multiplier of 0.
        const int base = tail.empty() || tail == "iB" ? 1024 : tail == "B" ? 1000 : 0;
        std::int64_t multiplier = base == 0 ? 0 : 1;
        for (int i = 0; i < unit.Power; ++i)
            multiplier *= base;
        return multiplier;
    }
    return 0;
}

} // namespace

std::int64_t ParsePartSize(const std::string& Text) {
    std::int64_t number = 0;
    const char* end = Text.data() + Text.size();
    auto [next, error] = std::from_chars(Text.data(), end, number);
    // from_chars would accept "-5", so the first character has to be a digit.
    if (Text.empty() || Text[0] < '0' || Text[0] > '9')
        RaiseNotASize(Text);
    // Even when the number overflows, from_chars moves next past all its digits, so the suffix can
    // still be judged: too many digits before "M" is too large, before "x" not a size.
    const std::int64_t multiplier = SuffixMultiplier({next, end});
    if (error == std::errc::result_out_of_range && multiplier != 0)
        throw EUsageError("размер части «" + Text + "» слишком велик");
    if (error != std::errc{} || multiplier == 0 || number == 0)
        RaiseNotASize(Text);
    // Dividing first avoids overflowing the product. For "8E" the multiplier is 2^60 and the
    // quotient 7, so 8 is refused while "7E" passes.
    if (number > std::numeric_limits<std::int64_t>::max() / multiplier)
        throw EUsageError("размер части «" + Text + "» слишком велик");
    return number * multiplier;
}

int PartsCountForSize(std::int64_t FileSize, std::int64_t PartSize) {
    if (PartSize <= 0)
        throw EUsageError("размер части должен быть больше нуля");
    // Parts of ceil(FileSize / N) bytes are at most PartSize exactly when N * PartSize covers
    // FileSize.
    const std::int64_t needed = FileSize <= 0 ? 0 : (FileSize - 1) / PartSize + 1;
    if (needed > MaxPartsBySize)
        throw EUsageError("размер части слишком мал для этого файла: нужно частей — " +
                          std::to_string(needed) + ", а можно не больше " +
                          std::to_string(MaxPartsBySize));
    // A file that fits in one part, or is empty, still gets two.
    return needed < 2 ? 2 : static_cast<int>(needed);
}
