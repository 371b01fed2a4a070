#pragma once

#include "ui/theme/painted_layer.h"
#include "ui/translate/button/outline_drawing.h"

#include <QColor>
#include <QPainterPath>
#include <QtQml/qqmlregistration.h>

// A one-path icon in a square box, filled, with an outline that can be drawn progressively
// along the path.
class OutlinedIcon : public PaintedLayer {
    Q_OBJECT
    QML_ELEMENT
    // SVG path data in the box's units.
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY lookChanged)
    // The box is `box` × `box` units, drawn over the item's whole width and height.
    Q_PROPERTY(double box READ box WRITE setBox NOTIFY lookChanged)
    Q_PROPERTY(QColor fill READ fill WRITE setFill NOTIFY lookChanged)
    // Transparent for no outline.
    Q_PROPERTY(QColor outline READ outline WRITE setOutline NOTIFY lookChanged)
    // In box units.
    Q_PROPERTY(double outlineWidth READ outlineWidth WRITE setOutlineWidth NOTIFY lookChanged)
    // How much of the outline is drawn, from 0 (none) to 1 (all), from the path's start.
    Q_PROPERTY(double drawn READ drawn WRITE setDrawn NOTIFY lookChanged)
    // Turns the drawing clockwise about the box's centre, in degrees. Unlike turning the item,
    // this repaints, so a spinning icon keeps smooth edges where rotated images are not filtered.
    Q_PROPERTY(double angle READ angle WRITE setAngle NOTIFY lookChanged)

public:
    explicit OutlinedIcon(QQuickItem* parent = nullptr);

    QString path() const { return m_pathData; }
    void setPath(const QString& path);
    double box() const { return m_box; }
    void setBox(double box);
    QColor fill() const { return m_fill; }
    void setFill(const QColor& fill) { change(m_fill, fill); }
    QColor outline() const { return m_outline; }
    void setOutline(const QColor& outline) { change(m_outline, outline); }
    double outlineWidth() const { return m_outlineWidth; }
    void setOutlineWidth(double width) { change(m_outlineWidth, width); }
    double drawn() const { return m_drawn; }
    void setDrawn(double drawn);
    double angle() const { return m_angle; }
    void setAngle(double angle) { change(m_angle, angle); }

    void paint(QPainter* painter) override;

private:
    void rebuild();

    QString m_pathData;
    QPainterPath m_path;
    OutlineDrawing m_drawing;
    double m_box = 24;
    QColor m_fill = Qt::black;
    QColor m_outline = Qt::transparent;
    double m_outlineWidth = 1;
    double m_drawn = 1;
    double m_angle = 0;
};
