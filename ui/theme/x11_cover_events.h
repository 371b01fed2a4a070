#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

class QWindow;

// X11's word on whether a window is fully covered by others. The server tells a window when it
// becomes fully, partly or no longer covered (VisibilityNotify) once the window asks for that in
// its event mask, which this adds to the mask Qt set. Qt itself passes these events over. On
// other platforms, and under a compositing window manager (which reports every window as not
// covered), no window is ever covered.
class X11CoverEvents : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // The events of `window`, watched from the first call on for as long as the window lasts.
    static X11CoverEvents& of(QWindow* window);

    bool covered() const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void coverChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit X11CoverEvents(QWindow* window);
    ~X11CoverEvents() override;
    void askForVisibility();
    void setCovered(bool covered);

    QWindow* m_window;
    bool m_covered = false;
};
