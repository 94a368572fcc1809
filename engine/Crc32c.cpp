#include "Crc32c.h"

#include <isa-l/crc.h>

std::uint32_t Crc32cExtend(std::uint32_t Crc, const void* Data, std::size_t Size) {
    // crc32_iscsi neither inverts its start value nor its result, and takes an int length.
    constexpr std::size_t Chunk = 1 << 30;
    std::uint32_t state = ~Crc;
    auto* bytes = static_cast<unsigned char*>(const_cast<void*>(Data));
    while (Size > 0) {
        const std::size_t n = Size < Chunk ? Size : Chunk;
        state = crc32_iscsi(bytes, static_cast<int>(n), state);
        bytes += n;
        Size -= n;
    }
    return ~state;
}

std::uint32_t Crc32c(const void* Data, std::size_t Size) {
    return Crc32cExtend(0, Data, Size);
}
