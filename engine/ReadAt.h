#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Reads up to Count bytes at Offset of the open descriptor Fd into Buffer, without moving the
// descriptor's offset, retrying partial and interrupted reads; fewer only at the end of the
// file. Raises EInOutError naming Path on failure.
std::size_t ReadAt(int Fd, void* Buffer, std::size_t Count, std::int64_t Offset,
                   const std::string& Path);
