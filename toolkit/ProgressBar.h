#pragma once
// Moving a progress bar without stalling the work it reports on.

#include <QProgressBar>

// Sets Bar to Value (clamped to its range) and asks for a repaint at the next processing of
// pending events instead of painting at once, as QProgressBar::setValue does: reports that
// come in a burst pay for one paint, not one each.
void SetProgressValue(QProgressBar* Bar, int Value);
