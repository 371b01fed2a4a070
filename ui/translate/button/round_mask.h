#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// A containment mask that makes an item take pointer events only inside the circle inscribed in
// it: `Item { id: area; containmentMask: RoundMask { item: area } }`.
class RoundMask : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* item MEMBER m_item NOTIFY itemChanged)

public:
    explicit RoundMask(QObject* parent = nullptr) : QObject(parent) {}

    // `point` is in the item's coordinates.
    Q_INVOKABLE bool contains(const QPointF& point) const;

signals:
    void itemChanged();

private:
    QPointer<QQuickItem> m_item;
};
