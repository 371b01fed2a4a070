#pragma once

#include "ui/theme/painted_layer.h"

#include <QColor>
#include <QSvgRenderer>
#include <QtQml/qqmlregistration.h>

// A one-path icon: SVG path data written in a square box, drawn over the item's whole width and
// height, filled and/or stroked with round ends and joins. Painted into a texture that is kept
// while the icon's look and size stay the same, so moving, scaling, turning and clipping it work
// like any image on every scene graph.
class PathIcon : public PaintedLayer {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY lookChanged)
    // The box is `box` × `box` units.
    Q_PROPERTY(double box READ box WRITE setBox NOTIFY lookChanged)
    // Transparent for no fill.
    Q_PROPERTY(QColor fill READ fill WRITE setFill NOTIFY lookChanged)
    // Transparent for no stroke.
    Q_PROPERTY(QColor stroke READ stroke WRITE setStroke NOTIFY lookChanged)
    // In box units.
    Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY lookChanged)
    // Turns the drawing clockwise about the box's centre, in degrees. Unlike turning the item,
    // this repaints, so a spinning icon keeps smooth edges where rotated images are not filtered.
    Q_PROPERTY(double angle READ angle WRITE setAngle NOTIFY lookChanged)

public:
    explicit PathIcon(QQuickItem* parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString& value) { change(m_path, value); }
    double box() const { return m_box; }
    void setBox(double value) { change(m_box, value); }
    QColor fill() const { return m_fill; }
    void setFill(const QColor& value) { change(m_fill, value); }
    QColor stroke() const { return m_stroke; }
    void setStroke(const QColor& value) { change(m_stroke, value); }
    double strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(double value) { change(m_strokeWidth, value); }
    double angle() const { return m_angle; }
    void setAngle(double value) { change(m_angle, value); }

    void paint(QPainter* painter) override;

private:
    // The icon, unturned, as an SVG document for the renderer that draws it.
    QByteArray svg() const;

    QString m_path;
    double m_box = 24;
    QColor m_fill = Qt::transparent;
    QColor m_stroke = Qt::transparent;
    double m_strokeWidth = 0;
    double m_angle = 0;
    // Read once per document, not per paint: a turning icon repaints every frame.
    QByteArray m_document;
    QSvgRenderer m_renderer;
};
