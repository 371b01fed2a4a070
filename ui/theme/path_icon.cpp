/*
 * Draws the icon by writing its fields into a small SVG document, loading that into the renderer
 * when its text has changed, and rendering it over the item's area. The angle stays out of the
 * document, so turning the icon repaints it without parsing again.
 */
#include "ui/theme/path_icon.h"

#include <QPainter>

namespace {

// An SVG paint attribute pair: the colour and its opacity, or none.
QString paintAttributes(const char* name, const QColor& colour) {
    if (colour.alpha() == 0)
        return QStringLiteral(" %1=\"none\"").arg(QLatin1String(name));
    // The HexRgb name carries no alpha, so opacity needs its own attribute.
    return QStringLiteral(" %1=\"%2\" %1-opacity=\"%3\"")
        .arg(QLatin1String(name), colour.name(QColor::HexRgb), QString::number(colour.alphaF()));
}

} // namespace

PathIcon::PathIcon(QQuickItem* parent) : PaintedLayer(parent) {}

QByteArray PathIcon::svg() const {
    const QString box = QString::number(m_box);
    QString stroke = paintAttributes("stroke", m_stroke);
    if (m_stroke.alpha() != 0)
        stroke += QStringLiteral(" stroke-width=\"%1\" stroke-linecap=\"round\" "
                                 "stroke-linejoin=\"round\"")
                      .arg(m_strokeWidth);
    // Escaping keeps a quote in the path from ending the attribute, and the single arg() call
    // keeps a "%1" in it from being replaced.
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                          "viewBox=\"0 0 %1 %1\"><path d=\"%2\"%3%4/></svg>")
        .arg(box, m_path.toHtmlEscaped(), paintAttributes("fill", m_fill), stroke)
        .toUtf8();
}

void PathIcon::paint(QPainter* painter) {
    if (m_path.isEmpty() || m_box <= 0)
        return;
    const QByteArray document = svg();
    if (document != m_document) {
        m_document = document;
        m_renderer.load(document);
    }
    if (!m_renderer.isValid())
        return;
    const QPointF centre(width() / 2, height() / 2);
    painter->translate(centre);
    painter->rotate(m_angle);
    painter->translate(-centre);
    m_renderer.render(painter, QRectF(QPointF(0, 0), size()));
}
