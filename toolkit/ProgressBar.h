#pragma once
// Moving a progress bar without stalling the work it reports on.

#include <QProgressBar>

// Sets Bar to Value (clamped to its range) and asks for a repaint at the next processing of
// pending events instead of painting at once, as QProgressBar::setValue does: a long run
// that reports often pays for one paint per processing of events, not one per report.
void SetProgressValue(QProgressBar* Bar, int Value);
