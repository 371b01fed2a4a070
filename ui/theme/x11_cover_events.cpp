/*
 * Keeps one window's covered flag in step with X11 visibility events. The object is a child of its
 * window and is found again through that parentage. When the platform surface appears it asks the
 * X server for the events, the native filter turns those for its own window into the flag, and the
 * surface's going clears it.
 */
#include "ui/theme/x11_cover_events.h"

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

X11CoverEvents& X11CoverEvents::of(QWindow* window) {
    auto* events = window->findChild<X11CoverEvents*>(QString(), Qt::FindDirectChildrenOnly);
    return events ? *events : *new X11CoverEvents(window);
}

X11CoverEvents::X11CoverEvents(QWindow* window) : QObject(window), m_window(window) {
    qGuiApp->installNativeEventFilter(this);
    window->installEventFilter(this);
    // A surface that already exists will not announce its creation again, so the request is made
    // at once.
    if (window->handle())
        askForVisibility();
}

X11CoverEvents::~X11CoverEvents() {
    qGuiApp->removeNativeEventFilter(this);
}

bool X11CoverEvents::covered() const {
    return m_covered;
}

void X11CoverEvents::setCovered(bool covered) {
    if (covered == m_covered)
        return;
    m_covered = covered;
    emit coverChanged();
}

bool X11CoverEvents::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::PlatformSurface) {
        const auto change = static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType();
        if (change == QPlatformSurfaceEvent::SurfaceCreated)
            askForVisibility();
        else
            setCovered(false);
    }
    return false;
}

void X11CoverEvents::askForVisibility() {
#ifdef ZARNU_X11_COVER
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    const auto id = xcb_window_t(m_window->winId());
    // The mask replaces the window's whole mask: keep what Qt asked for.
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, id), nullptr);
    // A failed request gives no reply; without the old mask, setting a new one would drop Qt's own
    // events.
    if (!attributes)
        return;
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    free(attributes);
    xcb_change_window_attributes(connection, id, XCB_CW_EVENT_MASK, &mask);
    // xcb only queues requests, so the change could otherwise sit in the output buffer.
    xcb_flush(connection);
#endif
}

bool X11CoverEvents::nativeEventFilter([[maybe_unused]] const QByteArray& eventType,
                                       [[maybe_unused]] void* message, qintptr*) {
#ifdef ZARNU_X11_COVER
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client; the rest is the event type.
    if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY)
        return false;
    const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(message);
    // winId() would create a platform window where there is none, hence the handle() test before
    // it.
    if (m_window->handle() && visibility->window == xcb_window_t(m_window->winId()))
        setCovered(visibility->state == XCB_VISIBILITY_FULLY_OBSCURED);
#endif
    return false;
}
