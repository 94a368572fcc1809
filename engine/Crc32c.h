#pragma once
// CRC-32C (Castagnoli), the checksum of the recovery data's blocks and tables, computed by
// ISA-L. The common form: reflected polynomial 0x82F63B78, initial value and final XOR
// 0xFFFFFFFF; "123456789" gives 0xE3069283.

#include <cstddef>
#include <cstdint>

// The CRC-32C of Size bytes at Data; Data may be null when Size is 0.
std::uint32_t Crc32c(const void* Data, std::size_t Size);
// Continues Crc (a value Crc32c returned) over Size more bytes at Data.
std::uint32_t Crc32cExtend(std::uint32_t Crc, const void* Data, std::size_t Size);
