#pragma once

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

class QWindow;

// The window operations the interface may ask of the host, for a window named by its label.
//
// Every operation is answered later, on the GUI thread, never while the caller waits. From QML:
//   WindowHost.call("main", "maximize", function (error, result) { ... })
// `error` is null on success or a text naming the refused operation or the unknown label. The
// window and the program carry on after an error.
//
// Operations: minimize, maximize, unmaximize (restore), toggleMaximize, close and the query
// isMaximized. Anything else is refused.
class WindowHost : public QObject {
    Q_OBJECT

public:
    explicit WindowHost(QObject* parent = nullptr);
    // The engine's host: the one the program handed to it (engine_parts.h), or else one of the
    // engine's own with no windows; it answers in that engine.
    static WindowHost* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // Makes `window` reachable under `label` for as long as it exists.
    void addWindow(const QString& label, QWindow* window);

    Q_INVOKABLE void call(const QString& label, const QString& operation,
                          const QJSValue& callback = {});

private:
    QWindow* windowFor(const QString& label) const;

    QJSEngine* m_engine = nullptr;
    QHash<QString, QPointer<QWindow>> m_windows;
};

// QML's WindowHost singleton, registered apart from the class so that Qt asks create() rather than
// making one with the default constructor.
struct WindowHostType {
    Q_GADGET
    QML_FOREIGN(WindowHost)
    QML_NAMED_ELEMENT(WindowHost)
    QML_SINGLETON

public:
    static WindowHost* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine) {
        return WindowHost::create(qmlEngine, jsEngine);
    }
};
