#pragma once

#include <QRectF>
#include <QSizeF>

namespace picker {

// Distance between the trigger and its list.
inline constexpr qreal listGap = 4;
// Space the list keeps from the window's edges.
inline constexpr qreal edgeMargin = 10;

struct ListPlacement {
    QRectF rect;
    bool above = false;
};

// Where a picker's list goes, in the coordinates of `bounds` (the window): below the trigger,
// left edges aligned, at least as wide as the trigger; above it when it does not fit below within
// the edge margin; shifted sideways to stay inside the margin. When it fits on neither side it
// takes the side with more room and is shortened to it (the list scrolls).
ListPlacement placeList(const QRectF& trigger, const QSizeF& list, const QRectF& bounds);

} // namespace picker
