#include "window_cover.h"

#include "x11_cover_events.h"

#include <QQuickItem>
#include <QQuickWindow>

WindowCover::WindowCover(QQuickItem* item) : QObject(item) {
    connect(item, &QQuickItem::windowChanged, this, &WindowCover::follow);
    connect(&X11CoverEvents::instance(), &X11CoverEvents::coverChanged, this,
            [this](QWindow* window) {
                if (window == m_window)
                    update();
            });
    follow(item->window());
}

WindowCover* WindowCover::qmlAttachedProperties(QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    return item ? new WindowCover(item) : nullptr;
}

void WindowCover::follow(QQuickWindow* window) {
    m_window = window;
    if (window)
        X11CoverEvents::instance().watch(window);
    update();
}

void WindowCover::update() {
    const bool now = m_window && X11CoverEvents::instance().covered(m_window);
    if (now == m_covered)
        return;
    m_covered = now;
    emit coveredChanged();
}
