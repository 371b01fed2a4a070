#pragma once

#include "ui/theme/box_shadow_painting.h"
#include "ui/theme/painted_layer.h"

#include <QtQml/qqmlregistration.h>

// The shadow of the box it stands for, blurred once into a texture and blurred again only when
// its look or size changes: moving, scaling and fading it from frame to frame costs no painting,
// and it draws the same on every scene graph. The item reaches `margin` px beyond the box on
// every side; fill the box with it and set all margins to -margin.
class BoxShadow : public PaintedLayer {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY lookChanged)
    Q_PROPERTY(double offsetX READ offsetX WRITE setOffsetX NOTIFY lookChanged)
    Q_PROPERTY(double offsetY READ offsetY WRITE setOffsetY NOTIFY lookChanged)
    Q_PROPERTY(double blur READ blur WRITE setBlur NOTIFY lookChanged)
    Q_PROPERTY(double spread READ spread WRITE setSpread NOTIFY lookChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
    Q_PROPERTY(int margin READ margin NOTIFY lookChanged)

public:
    explicit BoxShadow(QQuickItem* parent = nullptr);

    double radius() const { return m_style.radius; }
    void setRadius(double value) { change(m_style.radius, value); }
    double offsetX() const { return m_style.offsetX; }
    void setOffsetX(double value) { change(m_style.offsetX, value); }
    double offsetY() const { return m_style.offsetY; }
    void setOffsetY(double value) { change(m_style.offsetY, value); }
    double blur() const { return m_style.blur; }
    void setBlur(double value) { change(m_style.blur, value); }
    double spread() const { return m_style.spread; }
    void setSpread(double value) { change(m_style.spread, value); }
    QColor color() const { return m_colour; }
    void setColor(const QColor& value) { change(m_colour, value); }
    int margin() const { return boxShadowMargin(m_style); }

    void paint(QPainter* painter) override;

private:
    BoxShadowStyle m_style;
    QColor m_colour = Qt::black;
};
