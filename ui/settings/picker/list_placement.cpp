#include "ui/settings/picker/list_placement.h"

#include <algorithm>

namespace picker {

ListPlacement placeList(const QRectF& trigger, const QSizeF& list, const QRectF& bounds) {
    const qreal width = std::max(trigger.width(), list.width());
    qreal left = std::min(trigger.left(), bounds.right() - edgeMargin - width);
    left = std::max(left, bounds.left() + edgeMargin);

    const qreal belowTop = trigger.bottom() + listGap;
    const qreal aboveBottom = trigger.top() - listGap;
    const qreal roomBelow = bounds.bottom() - edgeMargin - belowTop;
    const qreal roomAbove = aboveBottom - (bounds.top() + edgeMargin);

    qreal height = list.height();
    bool above = false;
    if (height > roomBelow) {
        above = height <= roomAbove || roomAbove > roomBelow;
        height = std::min(height, std::max<qreal>(0, above ? roomAbove : roomBelow));
    }
    const qreal top = above ? aboveBottom - height : belowTop;
    return {QRectF(left, top, width, height), above};
}

} // namespace picker
