/*
 * Picks the side of an anchor where a tooltip goes, by arithmetic on rectangles with no state kept
 * between calls. Each side yields a candidate rectangle, and its overflow beyond the window is
 * split into a part on the side's own axis and a part across it. The first candidate without
 * overflow is returned at once; otherwise the stored overflows are ranked and the winner is slid,
 * but only across its side.
 */
#include "ui/translate/tooltip/tooltip_placement.h"

#include <algorithm>
#include <array>
#include <limits>

namespace tooltip {

namespace {

QPointF centredAt(Side side, const QRectF& anchor, const QSizeF& size, double gap) {
    const QPointF centre = anchor.center();
    switch (side) {
    case Side::Below:
        return {centre.x() - size.width() / 2, anchor.bottom() + gap};
    case Side::Above:
        return {centre.x() - size.width() / 2, anchor.top() - gap - size.height()};
    case Side::Left:
        return {anchor.left() - gap - size.width(), centre.y() - size.height() / 2};
    case Side::Right:
        return {anchor.right() + gap, centre.y() - size.height() / 2};
    }
    return {};
}

bool vertical(Side side) {
    return side == Side::Below || side == Side::Above;
}

// How far a span [start, end) reaches beyond [low, high), on both ends together.
double beyond(double start, double end, double low, double high) {
    // Both terms count when the span is longer than the range: 0 to 120 against 10 to 100 gives 10
    // + 20 = 30.
    return std::max(0.0, low - start) + std::max(0.0, end - high);
}

struct Overflow {
    double along = 0;  // on the side's own axis, away from or towards the anchor
    double across = 0; // along the side, which sliding can mend
};

Overflow overflowOf(Side side, const QRectF& rect, const QRectF& window) {
    const double x = beyond(rect.left(), rect.right(), window.left(), window.right());
    const double y = beyond(rect.top(), rect.bottom(), window.top(), window.bottom());
    return vertical(side) ? Overflow{y, x} : Overflow{x, y};
}

// Moves a span as little as possible to lie within [low, high); to `low` when it cannot.
double slid(double start, double length, double low, double high) {
    // The outer max must come last so that `low` wins for an oversized span. In a range of 0 to
    // 100, a start of 90 with length 30 moves to 70, while length 120 gives -20 and then 0.
    return std::max(low, std::min(start, high - length));
}

} // namespace

Placement place(const QRectF& anchor, const QSizeF& tooltip, const QRectF& window, double gap) {
    constexpr std::array sides{Side::Below, Side::Above, Side::Left, Side::Right};
    std::array<Overflow, 4> overflows;
    for (size_t i = 0; i < sides.size(); ++i) {
        const QRectF rect(centredAt(sides[i], anchor, tooltip, gap), tooltip);
        overflows[i] = overflowOf(sides[i], rect, window);
        if (overflows[i].along == 0 && overflows[i].across == 0)
            return {sides[i], rect.topLeft()};
    }

    // An index one past the end means that no side has been chosen yet.
    size_t best = sides.size();
    for (size_t i = 0; i < sides.size(); ++i) {
        // The strict comparison leaves a tie with the earlier side, which keeps the order of
        // preference.
        if (overflows[i].along == 0 &&
            (best == sides.size() || overflows[i].across < overflows[best].across))
            best = i;
    }
    if (best == sides.size()) {
        double least = std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < sides.size(); ++i) {
            const double total = overflows[i].along + overflows[i].across;
            if (total < least) {
                least = total;
                best = i;
            }
        }
    }

    const Side side = sides[best];
    // The coordinate on the side's own axis is left alone below, so the gap to the anchor holds
    // even if the tooltip sticks out of the window there.
    QPointF topLeft = centredAt(side, anchor, tooltip, gap);
    if (vertical(side))
        topLeft.setX(slid(topLeft.x(), tooltip.width(), window.left(), window.right()));
    else
        topLeft.setY(slid(topLeft.y(), tooltip.height(), window.top(), window.bottom()));
    return {side, topLeft};
}

} // namespace tooltip
