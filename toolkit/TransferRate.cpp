/*
 * Estimates a speed from reports of bytes done, measured over a sliding window and then smoothed.
 * Add does the measuring; the two getters only read its result.
 */
#include "TransferRate.h"

#include <algorithm>
#include <cmath>

namespace {

// How quickly the speed said follows the measured one: the time constant of its smoothing.
constexpr double SmoothingSeconds = 2.0;

double Seconds(TTransferRate::TClock::duration Span) {
    return std::chrono::duration<double>(Span).count();
}

} // namespace

TTransferRate::TTransferRate(std::int64_t Total, TClock::time_point Start)
    : FTotal(Total)
    , FStart(Start) {
    // The queue is not empty from here on, which Add and TimeLeft need for front() and back().
    FSamples.push_back({Start, 0});
}

void TTransferRate::Add(std::int64_t Done, TClock::time_point Now) {
    const TClock::time_point previous = FSamples.back().Time;
    FSamples.push_back({Now, Done});
    // The first sample goes only when the second is old enough to cover the window: with reports
    // at 0, 4, 6 and 11 seconds, the one at 6 becomes the first.
    while (FSamples.size() > 2 && FSamples[1].Time <= Now - Window)
        FSamples.pop_front();
    if (Now - FStart < Warmup)
        return;
    const double span = Seconds(Now - FSamples.front().Time);
    if (span <= 0)
        return;
    const double measured = static_cast<double>(Done - FSamples.front().Done) / span;
    if (!FSmoothed) {
        FSmoothed = measured;
        return;
    }
    // The weight grows with the time since the last report, about 0.63 after 2 seconds, so
    // frequent reports do not make the speed follow faster.
    const double weight = 1.0 - std::exp(-Seconds(Now - previous) / SmoothingSeconds);
    *FSmoothed += weight * (measured - *FSmoothed);
}

std::optional<double> TTransferRate::BytesPerSecond() const {
    if (!FSmoothed || *FSmoothed <= 0)
        return std::nullopt;
    return FSmoothed;
}

std::optional<std::chrono::seconds> TTransferRate::TimeLeft() const {
    const auto rate = BytesPerSecond();
    if (!rate)
        return std::nullopt;
    const auto left = static_cast<double>(std::max<std::int64_t>(0, FTotal - FSamples.back().Done));
    return std::chrono::seconds(static_cast<std::int64_t>(std::ceil(left / *rate)));
}
