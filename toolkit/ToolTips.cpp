/*
 * Wraps text by its measured pixel width, filling each line with words while they fit and cutting
 * a word only when it is wider than a line. The tooltip function supplies the font and the width
 * limit.
 */
#include "ToolTips.h"

#include <QFontMetrics>
#include <QScreen>
#include <QStringList>
#include <QToolTip>
#include <QWidget>

namespace {

// Breaks Word, wider than Width, into pieces that fit; the last piece goes back in Word.
QStringList SplitLongWord(QString& Word, const QFontMetrics& Metrics, int Width) {
    QStringList pieces;
    while (Metrics.horizontalAdvance(Word) > Width && Word.size() > 1) {
        // Each piece takes at least one character, so the loop ends even when a single one is
        // wider than Width.
        qsizetype fit = 1;
        while (fit < Word.size() && Metrics.horizontalAdvance(Word.left(fit + 1)) <= Width)
            ++fit;
        pieces.append(Word.left(fit));
        Word.remove(0, fit);
    }
    return pieces;
}

} // namespace

QString WrappedToWidth(const QString& Text, const QFontMetrics& Metrics, int Width) {
    if (Metrics.horizontalAdvance(Text) <= Width)
        return Text;
    QStringList lines;
    QString line;
    for (QString word : Text.split(QLatin1Char(' '))) {
        const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (Metrics.horizontalAdvance(joined) <= Width) {
            line = joined;
            continue;
        }
        if (!line.isEmpty())
            lines.append(line);
        lines.append(SplitLongWord(word, Metrics, Width));
        // The rest of a split word starts the next line, where further words may join it; a word
        // that fits comes back whole, with no pieces added.
        line = word;
    }
    // The loop adds a line only when the next word does not fit, so the last one is still open
    // here.
    lines.append(line);
    return lines.join(QLatin1Char('\n'));
}

QString ToolTipWithinScreen(const QString& Text, const QWidget* Control) {
    const QScreen* screen = Control->screen();
    // Three quarters of the free width, so 1440 for 1920 pixels.
    const int width = screen ? screen->availableGeometry().width() * 3 / 4 : 600;
    return WrappedToWidth(Text, QFontMetrics(QToolTip::font()), width);
}
