#pragma once
// The speed of a long copy and the time it still takes, as a progress window says them: steady
// enough to read (not following every burst of the disk), and said only once the copy has run
// long enough to judge.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

class TTransferRate {
public:
    using TClock = std::chrono::steady_clock;

    // How long the copy runs before speed and time left are said.
    static constexpr std::chrono::milliseconds Warmup{1500};
    // The span of the latest reports the speed is measured over.
    static constexpr std::chrono::seconds Window{5};

    // A copy of Total bytes that started at Start.
    TTransferRate(std::int64_t Total, TClock::time_point Start);

    // Done bytes were copied by Now (reports come in order of time).
    void Add(std::int64_t Done, TClock::time_point Now);

    // Bytes a second; nothing during the warm-up or while nothing moved.
    std::optional<double> BytesPerSecond() const;
    // The time the rest takes at that speed, in whole seconds rounded up; nothing when the
    // speed is not said.
    std::optional<std::chrono::seconds> TimeLeft() const;

private:
    struct TSample {
        TClock::time_point Time;
        std::int64_t Done = 0;
    };

    std::int64_t FTotal;
    TClock::time_point FStart;
    std::deque<TSample> FSamples; // the latest Window of reports, and the one before it
    std::optional<double> FSmoothed;
};
