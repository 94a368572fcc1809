#pragma once
// Watches one slicing or splicing run from the engine's progress event: draws the progress
// bar on a terminal's standard error a few times a second, and tells when a stop signal
// asks the engine to cancel.

#include <chrono>
#include <cstdint>
#include <string>

class TRunMonitor {
public:
    // TotalBytes: the size the run's percentage refers to.
    explicit TRunMonitor(std::int64_t TotalBytes);
    ~TRunMonitor();
    TRunMonitor(const TRunMonitor&) = delete;
    TRunMonitor& operator=(const TRunMonitor&) = delete;

    // Called after every block with the engine's percentage; true when the run must stop.
    bool Progress(int Percent);
    // Draws the final state and ends the bar's line (nothing when no bar was drawn).
    void Finish();

private:
    using TClock = std::chrono::steady_clock;

    void Draw(TClock::time_point Now);

    const std::int64_t FTotalBytes;
    const bool FShowBar;
    const TClock::time_point FStart;
    TClock::time_point FLastDraw;
    int FColumns = 0;
    int FPercent = 0;
    bool FDrawn = false;
    bool FFinished = false;
};

// "460.8 MB" style text of a byte count (1024-based, the locale's decimal separator).
std::string ShortSizeText(double Bytes);
// The bar's line: bar, percentage, bytes done of total, average speed. The bar is left out
// when the line would not fit in Columns (0: no limit).
std::string ProgressLine(int Percent, std::int64_t TotalBytes, double Seconds, int Columns = 0);
