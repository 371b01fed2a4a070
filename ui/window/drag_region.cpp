#include "ui/window/drag_region.h"

#include "ui/window/window_operations.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QStyleHints>

DragRegion::DragRegion(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
}

bool DragRegion::isOnChild(QPointF position) const {
    for (const QQuickItem* child : childItems()) {
        if (child->isVisible() && child->contains(mapToItem(child, position)))
            return true;
    }
    return false;
}

// Counted here rather than taken from the double-click event, which arrives only after the
// second press: that press must toggle instead of starting another move.
bool DragRegion::isSecondPress(const QMouseEvent& event) const {
    if (!m_pressPending)
        return false;
    const QStyleHints* hints = QGuiApplication::styleHints();
    const QPointF distance = event.globalPosition() - m_lastPressPosition;
    return event.timestamp() - m_lastPressTime <
               static_cast<quint64>(hints->mouseDoubleClickInterval()) &&
           distance.manhattanLength() <= hints->mouseDoubleClickDistance();
}

void DragRegion::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || isOnChild(event->position()) || !window()) {
        event->ignore();
        return;
    }
    event->accept();
    if (isSecondPress(*event)) {
        m_pressPending = false;
        performWindowOperation(*window(), QStringLiteral("toggleMaximize"));
        return;
    }
    m_pressPending = true;
    m_lastPressTime = event->timestamp();
    m_lastPressPosition = event->globalPosition();
    window()->startSystemMove();
}

// The toggle already happened on the second press; keep the event from reaching items beneath.
void DragRegion::mouseDoubleClickEvent(QMouseEvent* event) {
    event->setAccepted(event->button() == Qt::LeftButton && !isOnChild(event->position()));
}
