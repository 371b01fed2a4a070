#include "ui/theme/box_shadow.h"

#include <QPainter>
#include <QQuickWindow>

BoxShadow::BoxShadow(QQuickItem* parent) : PaintedLayer(parent) {}

void BoxShadow::paint(QPainter* painter) {
    const int margin = boxShadowMargin(m_style);
    const QSizeF box(width() - 2 * margin, height() - 2 * margin);
    if (box.width() <= 0 || box.height() <= 0)
        return;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QImage shadow = paintBoxShadow(m_style, box, m_colour, ratio);
    painter->setOpacity(m_colour.alphaF());
    painter->drawImage(QRectF(QPointF(0, 0), size()), shadow);
}
