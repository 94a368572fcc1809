/*
 * Derives part size, block size and row count from two counts and a source size, and tells where a
 * block lies and how much of it is real data. MakeRecoveryLayout and RecoveryLayoutFault share
 * their checks and rounding, so a layout made by the first passes the second. The length and
 * offset methods check nothing themselves and rely on such a layout.
 */
#include "RecoveryLayout.h"
#include "Errors.h"

#include <algorithm>

namespace {

std::int64_t CeilDiv(std::int64_t A, std::int64_t B) {
    // Testing the remainder avoids the overflow that adding B - 1 first could cause. For example,
    // 10 by 4 gives 3, 8 by 4 gives 2 and 0 gives 0.
    return A / B + (A % B != 0 ? 1 : 0);
}

std::int64_t RoundUp(std::int64_t Value, std::int64_t Step) {
    return CeilDiv(Value, Step) * Step;
}

std::string SizeFault(std::int64_t SourceSize) {
    if (SourceSize < 0)
        return "отрицательный размер файла";
    if (SourceSize > MaxRecoverySourceSize)
        return "файл больше " + std::to_string(MaxRecoverySourceSize) + " байт";
    return {};
}

std::string CountFault(int PartsCount, int RecoveryCount) {
    if (RecoveryCount < 0 || RecoveryCount > MaxRecoveryCount)
        return "число файлов восстановления " + std::to_string(RecoveryCount) +
               " вне пределов от 0 до " + std::to_string(MaxRecoveryCount);
    if (PartsCount < 1)
        return "число частей " + std::to_string(PartsCount) + " меньше 1";
    if (PartsCount + RecoveryCount > MaxRecoveryBlocksPerRow)
        return "частей (" + std::to_string(PartsCount) + ") и файлов восстановления (" +
               std::to_string(RecoveryCount) + ") вместе больше " +
               std::to_string(MaxRecoveryBlocksPerRow) +
               ": столько данные восстановления не охватывают";
    return {};
}

std::int64_t ChooseBlockSize(int RecoveryCount, std::int64_t PartSize) {
    // Rounded down to the alignment to stay within the budget. Eight files give 6291456 / 10 =
    // 629145, cut to 626688; with up to four files MaxRecoveryBlockSize is the tighter limit.
    const std::int64_t byMemory =
        RecoveryMemoryBudget / (RecoveryCount + 2) / RecoveryBlockAlign * RecoveryBlockAlign;
    // An empty part counts as 1 byte, so the block size is still 4096 and dividing by it stays
    // valid.
    const std::int64_t byPart = RoundUp(std::max<std::int64_t>(PartSize, 1), RecoveryBlockAlign);
    return std::max(RecoveryBlockAlign, std::min({MaxRecoveryBlockSize, byMemory, byPart}));
}

} // namespace

std::int64_t TRecoveryLayout::RowLength(std::int64_t Row) const {
    // The clamp gives 0 for rows past the end as well as the shorter last row.
    return std::clamp<std::int64_t>(PartSize - Row * BlockSize, 0, BlockSize);
}

std::int64_t TRecoveryLayout::PartLength(int Part) const {
    // Part * PartSize cannot overflow: it is below PartsCount * PartSize < SourceSize + PartsCount.
    return std::clamp<std::int64_t>(SourceSize - Part * PartSize, 0, PartSize);
}

std::int64_t TRecoveryLayout::DataLength(int Part, std::int64_t Row) const {
    // A part of 9000 bytes with PartSize 10000 and 4096-byte blocks has 808 real bytes in row 2,
    // whose length is 1808; the other 1000 count as zeros.
    return std::clamp<std::int64_t>(PartLength(Part) - Row * BlockSize, 0, RowLength(Row));
}

std::int64_t TRecoveryLayout::SourceOffset(int Part, std::int64_t Row) const {
    // Not clamped: where DataLength is 0 the offset can lie beyond the end of the source.
    return Part * PartSize + Row * BlockSize;
}

TRecoveryLayout MakeRecoveryLayout(int PartsCount, int RecoveryCount, std::int64_t SourceSize) {
    // The counts are checked before PartsCount is used as a divisor below.
    std::string fault = CountFault(PartsCount, RecoveryCount);
    if (fault.empty())
        fault = SizeFault(SourceSize);
    if (!fault.empty())
        throw EEngineError("Данные восстановления невозможны: " + fault);
    TRecoveryLayout layout;
    layout.PartsCount = PartsCount;
    layout.RecoveryCount = RecoveryCount;
    layout.SourceSize = SourceSize;
    layout.PartSize = CeilDiv(SourceSize, PartsCount);
    layout.BlockSize = ChooseBlockSize(RecoveryCount, layout.PartSize);
    // Needs the block size chosen above; an empty source gives 0 rows.
    layout.RowCount = CeilDiv(layout.PartSize, layout.BlockSize);
    return layout;
}

std::string RecoveryLayoutFault(const TRecoveryLayout& Layout) {
    std::string fault = CountFault(Layout.PartsCount, Layout.RecoveryCount);
    if (!fault.empty())
        return fault;
    fault = SizeFault(Layout.SourceSize);
    if (!fault.empty())
        return fault;
    // The block size is checked for range and alignment but not against ChooseBlockSize, so a file
    // with another valid size is accepted. This also keeps the division by BlockSize below from
    // meeting a zero.
    if (Layout.BlockSize < RecoveryBlockAlign || Layout.BlockSize > MaxRecoveryBlockSize ||
        Layout.BlockSize % RecoveryBlockAlign != 0)
        return "недопустимый размер блока " + std::to_string(Layout.BlockSize);
    if (Layout.PartSize != CeilDiv(Layout.SourceSize, Layout.PartsCount))
        return "размер части " + std::to_string(Layout.PartSize) +
               " не соответствует размеру файла и числу частей";
    if (Layout.RowCount != CeilDiv(Layout.PartSize, Layout.BlockSize))
        return "число строк " + std::to_string(Layout.RowCount) +
               " не соответствует размеру части и блока";
    return {};
}
