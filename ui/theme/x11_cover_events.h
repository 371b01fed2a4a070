#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QSet>

class QWindow;

// X11's word on which windows are fully covered by others. The server tells a window when it
// becomes fully, partly or no longer covered (VisibilityNotify) once the window asks for that in
// its event mask, which watch() adds to the mask Qt set. Qt itself passes these events over. On
// other platforms, and under a compositing window manager (which reports every window as not
// covered), no window is ever covered.
class X11CoverEvents : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    static X11CoverEvents& instance();

    // Asks the server for `window`'s visibility changes, now if it has a native window and again
    // whenever it gets a new one.
    void watch(QWindow* window);
    bool covered(const QWindow* window) const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void coverChanged(QWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    X11CoverEvents() = default;
    void askForVisibility(QWindow* window);

    QSet<quintptr> m_covered; // native window ids
};
