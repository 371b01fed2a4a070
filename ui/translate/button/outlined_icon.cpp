/*
 * Holds an icon as a path for the fill and as a flattened drawing for the outline. A new path, box
 * or item size flattens the outline afresh, while colours, angle and the drawn share come in only
 * when painting.
 */
#include "ui/translate/button/outlined_icon.h"

#include "ui/translate/button/svg_path.h"

#include <QPainter>
#include <QPen>
#include <algorithm>

OutlinedIcon::OutlinedIcon(QQuickItem* parent) : PaintedLayer(parent) {
    connect(this, &QQuickItem::widthChanged, this, &OutlinedIcon::rebuild);
    connect(this, &QQuickItem::heightChanged, this, &OutlinedIcon::rebuild);
}

void OutlinedIcon::setPath(const QString& path) {
    if (path == m_pathData)
        return;
    m_pathData = path;
    auto parsed = parseSvgPath(path);
    if (!parsed)
        qWarning("OutlinedIcon: cannot read the path data \"%s\"", qPrintable(path.left(40)));
    // Unreadable data leaves an empty path, so the former icon does not stay on show.
    m_path = parsed.value_or(QPainterPath());
    // Nonzero winding is SVG's default, whereas a painter path starts out with the odd-even rule.
    m_path.setFillRule(Qt::WindingFill);
    rebuild();
    emit lookChanged();
}

void OutlinedIcon::setBox(double box) {
    // The scale divides by the box, so zero and negative values are ignored and the former box
    // stays.
    if (box == m_box || box <= 0)
        return;
    m_box = box;
    rebuild();
    emit lookChanged();
}

void OutlinedIcon::setDrawn(double drawn) {
    change(m_drawn, std::clamp(drawn, 0.0, 1.0));
}

void OutlinedIcon::rebuild() {
    // Curves are flattened for the scale the icon is drawn at.
    m_drawing = OutlineDrawing(m_path, width() / m_box);
    update();
}

void OutlinedIcon::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2, height() / 2);
    // Points go through these steps from the last to the first: scaled from box units to item px,
    // then turned about the item's centre.
    painter->translate(centre);
    painter->rotate(m_angle);
    painter->translate(-centre);
    painter->scale(width() / m_box, height() / m_box);
    painter->fillPath(m_path, m_fill);
    if (m_outline.alpha() == 0 || m_drawn <= 0)
        return;
    // As an SVG stroke: centred on the path, square ends cut off, mitred corners.
    QPen pen(m_outline, m_outlineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(4);
    // The pen is scaled with the path: a width of 1 in a box of 24 on a 64 px item comes out about
    // 2.7 px wide.
    painter->strokePath(m_drawing.leadingPart(m_drawn * m_drawing.length()), pen);
}
