#pragma once
// Pictures drawn from their vector sources, sharp at any scale factor.

#include <QLabel>
#include <QString>

// Draws the SVG drawing Source into Label at the pixel ratio of Label's screen: at the
// label's size when it scales its contents, else at the drawing's own size. A drawing that
// cannot be read leaves the label's picture as it was.
void ShowSvgPicture(QLabel* Label, const QString& Source);
