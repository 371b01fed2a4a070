/*
 * Turns a path into polylines once, adding up their length, and then cuts any leading stretch out
 * of them by walking the segments and using up the requested length. Moving on to the next subpath
 * costs no length: with subpaths of 10 and 6 units, 12 drawn units give the first whole and 2
 * units of the second.
 */
#include "ui/translate/button/outline_drawing.h"

#include <QLineF>
#include <QTransform>

OutlineDrawing::OutlineDrawing(const QPainterPath& path, double pixelsPerUnit) {
    // Flattening keeps within half a unit of the transformed curve: flatten at eight times the
    // drawing scale, then scale back, for sub-pixel accuracy.
    const double fine = qMax(pixelsPerUnit, 1.0) * 8;
    const QTransform up = QTransform::fromScale(fine, fine);
    const QTransform down = QTransform::fromScale(1 / fine, 1 / fine);
    for (const QPolygonF& polygon : path.toSubpathPolygons(up)) {
        QPolygonF subpath = down.map(polygon);
        for (qsizetype i = 1; i < subpath.size(); ++i)
            m_length += QLineF(subpath[i - 1], subpath[i]).length();
        m_subpaths.append(subpath);
    }
}

QPainterPath OutlineDrawing::leadingPart(double drawn) const {
    QPainterPath part;
    double left = drawn;
    for (const QPolygonF& subpath : m_subpaths) {
        if (left <= 0 || subpath.isEmpty())
            break;
        part.moveTo(subpath.first());
        bool whole = true;
        for (qsizetype i = 1; i < subpath.size(); ++i) {
            const QLineF segment(subpath[i - 1], subpath[i]);
            const double length = segment.length();
            if (length >= left) {
                // Closing a subpath that stopped midway would draw a line from there straight back
                // to its start, so it counts as whole only when the length runs out exactly at its
                // last point.
                whole = i == subpath.size() - 1 && length == left;
                // With 4 units left on a segment of 10, the line ends at 0.4 of the way.
                part.lineTo(segment.pointAt(length > 0 ? left / length : 0));
                left = 0;
                break;
            }
            part.lineTo(subpath[i]);
            left -= length;
        }
        if (whole && subpath.isClosed())
            part.closeSubpath();
    }
    return part;
}
