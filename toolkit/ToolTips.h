#pragma once
// Tooltips that stay inside the screen.

#include <QString>

class QFontMetrics;
class QWidget;

// Text broken into lines no wider than Width pixels in Metrics, at spaces where a line allows
// it and anywhere inside a word longer than a line; lines already short enough stay whole.
QString WrappedToWidth(const QString& Text, const QFontMetrics& Metrics, int Width);

// Text as a tooltip of Control: wrapped to fit within the screen Control is on.
QString ToolTipWithinScreen(const QString& Text, const QWidget* Control);
