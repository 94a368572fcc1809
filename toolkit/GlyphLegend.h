#pragma once
// The legend of a list's marks: a row of small pictures, each followed by the word that says
// what it means.

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <vector>

struct TLegendEntry {
    QPixmap Glyph;
    QString Text;
};

class TGlyphLegend : public QWidget {
public:
    explicit TGlyphLegend(QWidget* Owner = nullptr);

    // Shows Entries left to right, each picture centred on the line and its word after it, in
    // the window text colour of the legend's palette.
    void SetEntries(std::vector<TLegendEntry> Entries);
    const std::vector<TLegendEntry>& Entries() const { return FEntries; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    std::vector<TLegendEntry> FEntries;
};
