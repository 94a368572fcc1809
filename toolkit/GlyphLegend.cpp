/*
 * Paints a row of pictures and words from a stored list: setting the list only schedules a
 * repaint, and the paint pass walks it with one running x position.
 */
#include "GlyphLegend.h"

#include <QPainter>

#include <utility>

namespace {

constexpr int TextGap = 5;   // between a picture and its word
constexpr int EntryGap = 16; // between one word and the next picture

} // namespace

TGlyphLegend::TGlyphLegend(QWidget* Owner)
    : QWidget(Owner) {}

void TGlyphLegend::SetEntries(std::vector<TLegendEntry> Entries) {
    FEntries = std::move(Entries);
    update();
}

void TGlyphLegend::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    int x = 0;
    for (const TLegendEntry& entry : FEntries) {
        // The size in logical pixels, the unit x and height() are in: a pixmap 32 pixels wide with
        // a ratio of 2 takes 16 here.
        const QSize glyph = entry.Glyph.deviceIndependentSize().toSize();
        painter.drawPixmap(x, (height() - glyph.height()) / 2, entry.Glyph);
        x += glyph.width() + TextGap;
        const int width = fontMetrics().horizontalAdvance(entry.Text);
        painter.drawText(QRect(x, 0, width, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         entry.Text);
        x += width + EntryGap;
    }
}
