/*
 * Tests a point against the circle centred in the item; with no item set, no point is inside.
 */
#include "ui/translate/button/round_mask.h"

bool RoundMask::contains(const QPointF& point) const {
    if (!m_item)
        return false;
    // The shorter side decides: an item of 100 by 60 gives a radius of 30.
    const double radius = qMin(m_item->width(), m_item->height()) / 2;
    const QPointF fromCentre = point - QPointF(m_item->width() / 2, m_item->height() / 2);
    return QPointF::dotProduct(fromCentre, fromCentre) <= radius * radius;
}
