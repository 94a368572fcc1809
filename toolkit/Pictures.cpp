/*
 * Renders an SVG drawing into an image of device pixels and sets it as a label's picture.
 */
#include "Pictures.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSize>
#include <QSvgRenderer>

#include <cmath>

void ShowSvgPicture(QLabel* Label, const QString& Source) {
    QSvgRenderer renderer(Source);
    if (!renderer.isValid())
        return;
    const QSize size = Label->hasScaledContents() ? Label->size() : renderer.defaultSize();
    const qreal ratio = Label->devicePixelRatioF();
    // Rounded up so that no part of a pixel is cut off: 33 units at a ratio of 1.5 make 49.5,
    // hence 50 pixels.
    QImage image(QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    // Tells Qt how many pixels make a unit, so the label shows the picture at size and not
    // enlarged.
    image.setDevicePixelRatio(ratio);
    Label->setPixmap(QPixmap::fromImage(image));
}
