#pragma once

#include "ProgressPercent.h"

#include <cstddef>

// The joining copy loop moves data in blocks of this size, reporting progress after each.
constexpr std::size_t CopyBlockSize = 8192;
