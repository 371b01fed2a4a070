/*
 * Paints a disc in three steps that build on each other: the gradient fill grown by the spread,
 * the border over it, then the blur over both.
 */
#include "ui/translate/button/disc_painting.h"

#include "ui/theme/image_blur.h"

#include <QPainter>
#include <QRadialGradient>
#include <cmath>

double discMargin(const DiscStyle& style) {
    // A spread of 4 and a blur of 10 give 4 + 3 * 10 = 34 px on each side.
    return style.spread + 3 * style.blur;
}

QImage paintDisc(const DiscStyle& style, const QSizeF& size, qreal devicePixelRatio) {
    QImage image((size * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the blur works on the same image.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(size.width() / 2, size.height() / 2);
        const double radius = style.diameter / 2;
        const double grown = radius + style.spread;
        // The gradient belongs to the disc's own box: it reaches the edge colour at its corners.
        QRadialGradient gradient(centre, radius * M_SQRT2);
        gradient.setColorAt(0, style.centre);
        gradient.setColorAt(1, style.edge);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(centre, grown, grown);
        if (style.borderWidth > 0) {
            // A pen straddles its line, so the circle is drawn half a border further in: diameter
            // 100 and border 4 give radius 48, covering 46 to 50.
            const double middle = radius - style.borderWidth / 2;
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(style.border, style.borderWidth));
            painter.drawEllipse(centre, middle, middle);
        }
    }
    blurImage(image, style.blur * devicePixelRatio);
    return image;
}
