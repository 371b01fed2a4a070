#include "ui/theme/box_shadow_painting.h"

#include "ui/theme/image_blur.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

int boxShadowMargin(const BoxShadowStyle& style) {
    const double reach = 1.5 * style.blur + style.spread +
                         std::max(std::abs(style.offsetX), std::abs(style.offsetY));
    return std::max(0, int(std::ceil(reach)));
}

QImage paintBoxShadow(const BoxShadowStyle& style, const QSizeF& box, const QColor& colour,
                      qreal devicePixelRatio) {
    const int margin = boxShadowMargin(style);
    const QSizeF size(box.width() + 2 * margin, box.height() + 2 * margin);
    QImage image((size * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    const QRectF shape = QRectF(QPointF(margin, margin), box)
                             .adjusted(-style.spread, -style.spread, style.spread, style.spread)
                             .translated(style.offsetX, style.offsetY);
    if (shape.width() > 0 && shape.height() > 0) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor opaque = colour;
        opaque.setAlphaF(1);
        painter.setBrush(opaque);
        const double radius = std::max(0.0, style.radius + style.spread);
        painter.drawRoundedRect(shape, radius, radius);
    }
    blurImage(image, style.blur / 2 * devicePixelRatio);
    return image;
}
