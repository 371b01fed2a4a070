/*
 * Integer geometry for the resize band: its width, the edges a point touches and the arrow that
 * suits them. A set returned by classify() is never empty and never holds opposite edges, which is
 * what cursorFor() relies on.
 */
#include "ui/window/edge_band.h"

namespace edge_band {

int width(int dpi) {
    // Multiplying first keeps the fraction until the end: at 144 DPI, 720 / 96 gives 7.
    return 5 * dpi / 96;
}

std::optional<Qt::Edges> classify(QPoint point, QRect window, int band) {
    // QRect::right() would be one less than this sum.
    const int right = window.x() + window.width();
    const int bottom = window.y() + window.height();
    const bool left = point.x() < window.x() + band;
    const bool atRight = point.x() >= right - band;
    const bool top = point.y() < window.y() + band;
    const bool atBottom = point.y() >= bottom - band;
    // With a width of 8 and a band of 5, x = 4 is both below 5 and at least 3, so neither edge can
    // be preferred.
    if ((left && atRight) || (top && atBottom))
        return std::nullopt;
    Qt::Edges edges;
    edges.setFlag(Qt::LeftEdge, left);
    edges.setFlag(Qt::RightEdge, atRight);
    edges.setFlag(Qt::TopEdge, top);
    edges.setFlag(Qt::BottomEdge, atBottom);
    if (!edges)
        return std::nullopt;
    return edges;
}

Qt::CursorShape cursorFor(Qt::Edges edges) {
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool falling =
            edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

} // namespace edge_band
