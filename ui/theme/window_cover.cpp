/*
 * Mirrors the covered state of whichever window the item currently sits in. A change of window
 * swaps the event source, and both that swap and the source's own signal lead to one
 * recomputation, which notifies only on a real change.
 */
#include "ui/theme/window_cover.h"

#include "ui/theme/x11_cover_events.h"

#include <QQuickItem>
#include <QQuickWindow>

WindowCover::WindowCover(QQuickItem* item) : QObject(item) {
    connect(item, &QQuickItem::windowChanged, this, &WindowCover::follow);
    // windowChanged tells of later changes only, so a window the item already has is taken up
    // here.
    follow(item->window());
}

WindowCover* WindowCover::qmlAttachedProperties(QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    return item ? new WindowCover(item) : nullptr;
}

void WindowCover::follow(QQuickWindow* window) {
    if (m_events)
        disconnect(m_events, nullptr, this, nullptr);
    m_events = window ? &X11CoverEvents::of(window) : nullptr;
    if (m_events)
        connect(m_events, &X11CoverEvents::coverChanged, this, &WindowCover::update);
    update();
}

void WindowCover::update() {
    const bool now = m_events && m_events->covered();
    if (now == m_covered)
        return;
    m_covered = now;
    emit coveredChanged();
}
