#pragma once

#include "ui/translate/tooltip/tooltip_placement.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

// Keeps a tooltip placed next to its anchor while it is active: worked out again when the window
// is resized, when the tooltip or the anchor changes size, and on every frame, which catches the
// anchor moving and anything scrolling.
class TooltipPlacer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* anchor READ anchor WRITE setAnchor NOTIFY anchorChanged)
    Q_PROPERTY(QSizeF tooltipSize READ tooltipSize WRITE setTooltipSize NOTIFY tooltipSizeChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(double gap MEMBER m_gap NOTIFY placementChanged)
    // The tooltip's top-left corner in window coordinates.
    Q_PROPERTY(QPointF position READ position NOTIFY placementChanged)
    // "below", "above", "left" or "right".
    Q_PROPERTY(QString side READ side NOTIFY placementChanged)

public:
    explicit TooltipPlacer(QObject* parent = nullptr);

    QQuickItem* anchor() const { return m_anchor; }
    void setAnchor(QQuickItem* anchor);
    QSizeF tooltipSize() const { return m_tooltipSize; }
    void setTooltipSize(const QSizeF& size);
    bool active() const { return m_active; }
    void setActive(bool active);
    QPointF position() const { return m_placement.topLeft; }
    QString side() const;

    // Works the placement out now.
    Q_INVOKABLE void place();

signals:
    void anchorChanged();
    void tooltipSizeChanged();
    void activeChanged();
    void placementChanged();

private:
    void follow();

    QPointer<QQuickItem> m_anchor;
    QSizeF m_tooltipSize;
    bool m_active = false;
    double m_gap = 5;
    tooltip::Placement m_placement;
    QList<QMetaObject::Connection> m_watches;
};
