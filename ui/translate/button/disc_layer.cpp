/*
 * Draws the disc through paintDisc() at the window's pixel density and tells whether a point falls
 * on it; spread and blur do not widen the area that counts.
 */
#include "ui/translate/button/disc_layer.h"

#include <QPainter>
#include <QQuickWindow>

DiscLayer::DiscLayer(QQuickItem* parent) : PaintedLayer(parent) {}

bool DiscLayer::onDisc(const QPointF& point) const {
    const QPointF fromCentre = point - QPointF(width() / 2, height() / 2);
    const double radius = m_style.diameter / 2;
    // Comparing squares spares the root; a point exactly on the rim counts as on the disc.
    return QPointF::dotProduct(fromCentre, fromCentre) <= radius * radius;
}

void DiscLayer::paint(QPainter* painter) {
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QImage disc = paintDisc(m_style, size(), ratio);
    painter->drawImage(QRectF(QPointF(0, 0), size()), disc);
}
