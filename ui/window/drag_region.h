#pragma once

#include <QPointF>
#include <QQuickItem>

// Marks an area of the frameless window from which the user moves it. A primary-button press on
// the item itself (not on a visible child inside it, such as a heading or an icon) starts the
// system move; the second press of a double click toggles maximized instead. Other presses pass
// on to whatever lies beneath.
class DragRegion : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit DragRegion(QQuickItem* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool isOnChild(QPointF position) const;
    bool isSecondPress(const QMouseEvent& event) const;

    quint64 m_lastPressTime = 0;
    QPointF m_lastPressPosition;
    bool m_pressPending = false;
};
