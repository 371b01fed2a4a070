/*
 * Makes a change of size repaint the item, as change() does for its look.
 */
#include "ui/theme/painted_layer.h"

PaintedLayer::PaintedLayer(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}
