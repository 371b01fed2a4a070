#pragma once

#include <QList>
#include <QPainterPath>
#include <QPolygonF>

// An outline drawn progressively: the path as polylines, walked from its start subpath after
// subpath, so that any drawn length gives the part of the outline a pen would have traced by then.
class OutlineDrawing {
public:
    OutlineDrawing() = default;
    // `pixelsPerUnit` is the drawing scale; curves are flattened finely enough for it.
    OutlineDrawing(const QPainterPath& path, double pixelsPerUnit);

    // The length of the whole outline, in path units.
    double length() const { return m_length; }

    // The first `drawn` units of the outline (all of it from `length()` on). A subpath drawn
    // whole keeps its closing corner.
    QPainterPath leadingPart(double drawn) const;

private:
    QList<QPolygonF> m_subpaths;
    double m_length = 0;
};
