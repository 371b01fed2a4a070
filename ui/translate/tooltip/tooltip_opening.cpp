/*
 * Keeps a tooltip's open state and, while it is open, watches the whole application's events for a
 * press outside the anchor and the tooltip, or for Escape. Opening installs the event filter and
 * closing removes it.
 */
#include "ui/translate/tooltip/tooltip_opening.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QTouchEvent>

TooltipOpening::TooltipOpening(QObject* parent) : QObject(parent) {}

void TooltipOpening::setAnchor(QQuickItem* anchor) {
    if (anchor == m_anchor)
        return;
    m_anchor = anchor;
    emit anchorChanged();
}

void TooltipOpening::setOpen(bool open) {
    // Returning early on an unchanged state keeps installing and removing the filter in pairs.
    if (open == m_open)
        return;
    m_open = open;
    // While open, presses and keys are watched before anything in the window can take them
    // (an open popup does take presses).
    if (open)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
    emit openChanged();
}

bool TooltipOpening::inside(QQuickItem* item, const QPointF& scenePoint) {
    // contains() expects the item's own coordinates, hence the mapping. A missing or hidden item
    // counts as not pressed.
    return item && item->isVisible() && item->contains(item->mapFromScene(scenePoint));
}

void TooltipOpening::pressedAt(const QPointF& scenePoint) {
    if (!inside(m_anchor, scenePoint) && !inside(m_tooltip, scenePoint))
        setOpen(false);
}

bool TooltipOpening::eventFilter(QObject* watched, QEvent* event) {
    // An application filter sees events for every object; only those sent to the anchor's window
    // count.
    if (!m_open || !m_anchor || watched != m_anchor->window())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            escapePressed();
        break;
    case QEvent::MouseButtonPress:
        pressedAt(static_cast<QMouseEvent*>(event)->scenePosition());
        break;
    case QEvent::TouchBegin:
        // One finger outside is enough to close.
        for (const auto& point : static_cast<QTouchEvent*>(event)->points())
            pressedAt(point.scenePosition());
        break;
    default:
        break;
    }
    // False lets the event travel on, so the press still reaches what lies under it.
    return false;
}
