#pragma once

#include "ui/theme/painted_layer.h"
#include "ui/translate/button/disc_painting.h"

#include <QtQml/qqmlregistration.h>

// A disc painted once into a texture and repainted only when its look changes, so that scaling
// and fading it from frame to frame costs no painting. The disc lies centred in the item; size
// the item to `diameter + 2 * margin` so the blur is not cut off.
class DiscLayer : public PaintedLayer {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double diameter READ diameter WRITE setDiameter NOTIFY lookChanged)
    Q_PROPERTY(QColor centreColour READ centreColour WRITE setCentreColour NOTIFY lookChanged)
    Q_PROPERTY(QColor edgeColour READ edgeColour WRITE setEdgeColour NOTIFY lookChanged)
    Q_PROPERTY(double borderWidth READ borderWidth WRITE setBorderWidth NOTIFY lookChanged)
    Q_PROPERTY(QColor borderColour READ borderColour WRITE setBorderColour NOTIFY lookChanged)
    Q_PROPERTY(double spread READ spread WRITE setSpread NOTIFY lookChanged)
    Q_PROPERTY(double blur READ blur WRITE setBlur NOTIFY lookChanged)
    // How far the blur and spread reach beyond the disc.
    Q_PROPERTY(double margin READ margin NOTIFY lookChanged)

public:
    explicit DiscLayer(QQuickItem* parent = nullptr);

    double diameter() const { return m_style.diameter; }
    void setDiameter(double value) { change(m_style.diameter, value); }
    QColor centreColour() const { return m_style.centre; }
    void setCentreColour(const QColor& value) { change(m_style.centre, value); }
    QColor edgeColour() const { return m_style.edge; }
    void setEdgeColour(const QColor& value) { change(m_style.edge, value); }
    double borderWidth() const { return m_style.borderWidth; }
    void setBorderWidth(double value) { change(m_style.borderWidth, value); }
    QColor borderColour() const { return m_style.border; }
    void setBorderColour(const QColor& value) { change(m_style.border, value); }
    double spread() const { return m_style.spread; }
    void setSpread(double value) { change(m_style.spread, value); }
    double blur() const { return m_style.blur; }
    void setBlur(double value) { change(m_style.blur, value); }
    double margin() const { return discMargin(m_style); }

    // Whether `point` (item coordinates) lies on the disc itself.
    Q_INVOKABLE bool onDisc(const QPointF& point) const;

    void paint(QPainter* painter) override;

private:
    DiscStyle m_style;
};
