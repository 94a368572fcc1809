#pragma once

#include <cmath>
#include <cstdint>

// Done as a percentage of Total, rounded to the nearest integer (ties to even); 100 when
// Total is 0, so an empty file is complete from the start.
inline int ProgressPercent(std::int64_t Done, std::int64_t Total) {
    if (Total <= 0)
        return 100;
    return static_cast<int>(std::nearbyint(static_cast<double>(Done) * (100.0 / Total)));
}
