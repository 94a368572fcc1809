/*
 * Turns a run's percentages into a status line and passes back whether a stop signal has come.
 * Progress stores the latest percentage, limits how often the line is redrawn and answers with the
 * stop flag, even when no bar can be shown. Finish draws the last state and ends the line. The
 * text itself is built by functions that keep no state.
 */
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
    // 1536 takes one step and gives 1.5 KB. The limit on unit keeps the index inside Units, so
    // 2048 TB stays 2048.0 TB.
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

namespace {

// Columns a UTF-8 text takes: one per character.
std::size_t TextColumns(const std::string& Text) {
    std::size_t columns = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted: "из" is four bytes but
    // two columns.
    for (const char c : Text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++columns;
    return columns;
}

} // namespace

std::string ProgressLine(int Percent, std::int64_t TotalBytes, double Seconds, int Columns) {
    // Keeps filled within 0 .. BarWidth; otherwise a string length below could go negative.
    Percent = std::clamp(Percent, 0, 100);
    const double done = static_cast<double>(TotalBytes) * Percent / 100.0;
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", Percent);
    std::string figures = percent;
    figures += "  " + ShortSizeText(done) + " из " + ShortSizeText(static_cast<double>(TotalBytes));
    if (Seconds > 0.0)
        figures += "  " + ShortSizeText(done / Seconds) + "/s";
    // Rounds down, so 50 gives 15 marks, 99 gives 29, and only 100 fills the bar.
    const int filled = Percent * BarWidth / 100;
    const std::string bar =
        "[" + std::string(filled, '#') + std::string(BarWidth - filled, '.') + "] ";
    const std::string line = bar + figures;
    // The last column stays free: writing into it would wrap the line on some terminals.
    if (Columns > 0 && TextColumns(line) >= static_cast<std::size_t>(Columns))
        return figures;
    return line;
}

TRunMonitor::TRunMonitor(std::int64_t TotalBytes)
    : FTotalBytes(TotalBytes)
    , FShowBar(StatusLineAvailable())
    , FStart(TClock::now())
    , FLastDraw(FStart)
    , FColumns(FShowBar ? StatusLineColumns() : 0) {}

TRunMonitor::~TRunMonitor() {
    Finish();
}

bool TRunMonitor::Progress(int Percent) {
    FPercent = Percent;
    if (FShowBar) {
        const TClock::time_point now = TClock::now();
        // The first call draws at once; later ones wait for the interval.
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
        // Ignores the interval, so the line ends on the last percentage reported.
        Draw(TClock::now());
        EndStatusLine();
    }
}

void TRunMonitor::Draw(TClock::time_point Now) {
    const double seconds = std::chrono::duration<double>(Now - FStart).count();
    DrawStatusLine(ProgressLine(FPercent, FTotalBytes, seconds, FColumns));
    FLastDraw = Now;
    FDrawn = true;
}
