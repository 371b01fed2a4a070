#include "x11_cover_events.h"

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>
#include <cstdlib>

#ifdef ZARNU_X11_COVER
#include <xcb/xcb.h>
#endif

namespace {

#ifdef ZARNU_X11_COVER
xcb_connection_t* x11Connection() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}
#endif

} // namespace

X11CoverEvents& X11CoverEvents::instance() {
    static X11CoverEvents* events = [] {
        auto* created = new X11CoverEvents;
        created->setParent(qGuiApp);
        qGuiApp->installNativeEventFilter(created);
        return created;
    }();
    return *events;
}

void X11CoverEvents::watch(QWindow* window) {
    window->installEventFilter(this);
    if (window->handle())
        askForVisibility(window);
}

bool X11CoverEvents::covered(const QWindow* window) const {
    return window->handle() && m_covered.contains(window->winId());
}

bool X11CoverEvents::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::PlatformSurface) {
        auto* window = static_cast<QWindow*>(watched);
        const auto change = static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType();
        if (change == QPlatformSurfaceEvent::SurfaceCreated)
            askForVisibility(window);
        else if (m_covered.remove(window->winId()))
            emit coverChanged(window);
    }
    return false;
}

void X11CoverEvents::askForVisibility([[maybe_unused]] QWindow* window) {
#ifdef ZARNU_X11_COVER
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    const auto id = xcb_window_t(window->winId());
    // The mask replaces the window's whole mask: keep what Qt asked for.
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, id), nullptr);
    if (!attributes)
        return;
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    free(attributes);
    xcb_change_window_attributes(connection, id, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
#endif
}

bool X11CoverEvents::nativeEventFilter([[maybe_unused]] const QByteArray& eventType,
                                       [[maybe_unused]] void* message, qintptr*) {
#ifdef ZARNU_X11_COVER
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY)
        return false;
    const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(message);
    const quintptr id = visibility->window;
    bool changed = false;
    if (visibility->state == XCB_VISIBILITY_FULLY_OBSCURED) {
        changed = !m_covered.contains(id);
        m_covered.insert(id);
    } else {
        changed = m_covered.remove(id);
    }
    if (!changed)
        return false;
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->handle() && window->winId() == id)
            emit coverChanged(window);
#endif
    return false;
}
