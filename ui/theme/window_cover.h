#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;
class X11CoverEvents;

// Whether an item's window is fully covered by other windows, so that motion no one can see can
// hold still: `WindowCover.covered`, attached to any item. Only X11 tells (see X11CoverEvents);
// elsewhere a window is never covered, and a minimized window is told apart by its visibility.
// On Windows, covering would have to be worked out from the other windows' places (as browsers
// do, on the desktop's window-move events); the minimized case is what is handled there.
class WindowCover : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("WindowCover is attached to an item: WindowCover.covered")
    QML_ATTACHED(WindowCover)
    Q_PROPERTY(bool covered READ covered NOTIFY coveredChanged)

public:
    explicit WindowCover(QQuickItem* item);
    static WindowCover* qmlAttachedProperties(QObject* object);

    bool covered() const { return m_covered; }

signals:
    void coveredChanged();

private:
    void follow(QQuickWindow* window);
    void update();

    // The window's cover events; they go with the window.
    QPointer<X11CoverEvents> m_events;
    bool m_covered = false;
};
