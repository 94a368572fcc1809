#include "RunMonitor.h"

#include "ConsoleIO.h"
#include "StopSignal.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr auto RedrawInterval = std::chrono::milliseconds(200);
constexpr int BarWidth = 30;

} // namespace

std::string ShortSizeText(double Bytes) {
    static const char* const Units[] = {"B", "KB", "MB", "GB", "TB"};
    int unit = 0;
    while (Bytes >= 1024.0 && unit < 4) {
        Bytes /= 1024.0;
        ++unit;
    }
    char text[32];
    if (unit == 0)
        std::snprintf(text, sizeof text, "%.0f %s", Bytes, Units[unit]);
    else
        std::snprintf(text, sizeof text, "%.1f %s", Bytes, Units[unit]);
    return text;
}

std::string ProgressLine(int Percent, std::int64_t TotalBytes, double Seconds) {
    Percent = std::clamp(Percent, 0, 100);
    const double done = static_cast<double>(TotalBytes) * Percent / 100.0;
    const int filled = Percent * BarWidth / 100;
    std::string line = "[" + std::string(filled, '#') + std::string(BarWidth - filled, '.') + "]";
    char percent[8];
    std::snprintf(percent, sizeof percent, "%4d%%", Percent);
    line += percent;
    line += "  " + ShortSizeText(done) + " из " + ShortSizeText(static_cast<double>(TotalBytes));
    if (Seconds > 0.0)
        line += "  " + ShortSizeText(done / Seconds) + "/s";
    return line;
}

TRunMonitor::TRunMonitor(std::int64_t TotalBytes)
    : FTotalBytes(TotalBytes)
    , FShowBar(StatusLineAvailable())
    , FStart(TClock::now())
    , FLastDraw(FStart) {}

TRunMonitor::~TRunMonitor() {
    Finish();
}

bool TRunMonitor::Progress(int Percent) {
    FPercent = Percent;
    if (FShowBar) {
        const TClock::time_point now = TClock::now();
        if (!FDrawn || now - FLastDraw >= RedrawInterval)
            Draw(now);
    }
    return StopRequested();
}

void TRunMonitor::Finish() {
    if (FFinished)
        return;
    FFinished = true;
    if (FDrawn) {
        Draw(TClock::now());
        EndStatusLine();
    }
}

void TRunMonitor::Draw(TClock::time_point Now) {
    const double seconds = std::chrono::duration<double>(Now - FStart).count();
    DrawStatusLine(ProgressLine(FPercent, FTotalBytes, seconds));
    FLastDraw = Now;
    FDrawn = true;
}
