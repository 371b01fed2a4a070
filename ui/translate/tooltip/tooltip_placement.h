#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Where a tooltip goes next to the element it names.
namespace tooltip {

enum class Side { Below, Above, Left, Right };

struct Placement {
    Side side = Side::Below;
    QPointF topLeft;
};

// Below the anchor, centred on it, `gap` px away; if that does not fit inside `window`, above,
// left and right in that order. If none fits, the best of the four: one that fits on its own
// side (away from the anchor) with the least overflow across it, or failing that the one with
// the least total overflow. The tooltip is then slid along its side, just far enough to stay
// inside the window (to its left or top edge when it is wider or taller than the window).
Placement place(const QRectF& anchor, const QSizeF& tooltip, const QRectF& window, double gap = 5);

} // namespace tooltip
