#pragma once

#include <QPoint>
#include <QRect>
#include <Qt>
#include <optional>

// The thin band along the edges of the frameless window from which the user resizes it.
namespace edge_band {

// The band's width in physical pixels: 5 at 96 DPI, scaled with the DPI and truncated.
int width(int dpi);

// The edge or corner of `window` that `point` lies on, both in physical pixels (the rectangle's
// right and bottom edges are x() + width() and y() + height()). Nothing when the point is inside,
// and nothing when it is on opposite edges at once, as in a window narrower than two bands.
std::optional<Qt::Edges> classify(QPoint point, QRect window, int band);

// The resize arrow shown over an edge or corner.
Qt::CursorShape cursorFor(Qt::Edges edges);

} // namespace edge_band
