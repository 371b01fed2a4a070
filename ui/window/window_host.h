#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariant>

class QWindow;

// The window operations the interface may ask of the host, for a window named by its label.
//
// Every operation is answered later, on the GUI thread, never while the caller waits. From QML:
//   WindowHost.call("main", "maximize", function (error, result) { ... })
// `error` is null on success or a text naming the refused or failed operation. The window and the
// program carry on after an error. C++ callers co_await request(), which throws WindowHostError.
//
// Operations: minimize, unminimize, maximize, unmaximize (restore), toggleMaximize, close, show,
// hide, startDragging; the read-only queries listed in window_operations.cpp; the application's
// "name" and "version"; and events between interface and host: "listen" ({event, handler}: the
// handler gets each payload; the result is an id), "unlisten" ({id}) and "emit" ({event, payload}),
// which take their arguments through callWith(). Anything else is refused.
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
    Q_INVOKABLE void callWith(const QString& label, const QString& operation,
                              const QJSValue& arguments, const QJSValue& callback = {});

    QCoro::Task<QVariant> request(QString label, QString operation, QVariantMap arguments = {});

signals:
    // An event emitted through "emit", delivered to QML's listeners and C++ ones alike.
    void hostEvent(const QString& event, const QVariant& payload);

private:
    QWindow* windowFor(const QString& label) const;
    QVariant perform(const QString& label, const QString& operation, const QVariantMap& arguments);
    QVariant listen(const QJSValue& arguments);
    void deliver(const QString& event, const QVariant& payload);

    struct Listener {
        QString event;
        QJSValue handler;
    };
    QJSEngine* m_engine = nullptr;
    QHash<QString, QPointer<QWindow>> m_windows;
    QHash<int, Listener> m_listeners;
    int m_lastListener = 0;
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
