#include "ui/window/window_host.h"

#include "preferences/identity.h"
#include "ui/program/engine_parts.h"
#include "ui/window/window_operations.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <chrono>

namespace {

QJSValue nullIfEmpty(QJSEngine& engine, const QVariant& value) {
    return value.isValid() ? engine.toScriptValue(value) : QJSValue(QJSValue::NullValue);
}

} // namespace

WindowHost::WindowHost(QObject* parent) : QObject(parent) {
    connect(this, &WindowHost::hostEvent, this, &WindowHost::deliver);
}

WindowHost* WindowHost::create(QQmlEngine* qmlEngine, QJSEngine* jsEngine) {
    WindowHost* host = engine_parts::take<WindowHost>(qmlEngine);
    if (!host)
        host = new WindowHost;
    host->m_engine = jsEngine;
    return host;
}

void WindowHost::addWindow(const QString& label, QWindow* window) {
    m_windows[label] = window;
}

void WindowHost::call(const QString& label, const QString& operation, const QJSValue& callback) {
    callWith(label, operation, QJSValue(), callback);
}

void WindowHost::callWith(const QString& label, const QString& operation, const QJSValue& arguments,
                          const QJSValue& callback) {
    QTimer::singleShot(0, this, [this, label, operation, arguments, callback]() mutable {
        QJSValue error(QJSValue::NullValue);
        QJSValue result(QJSValue::NullValue);
        try {
            QVariant answer;
            if (operation == QLatin1String("listen")) {
                windowFor(label);
                answer = listen(arguments);
            } else {
                answer = perform(label, operation, arguments.toVariant().toMap());
            }
            result = nullIfEmpty(*m_engine, answer);
        } catch (const WindowHostError& refused) {
            error = QJSValue(QString::fromStdString(refused.what()));
        }
        if (!callback.isCallable())
            return;
        const QJSValue outcome = callback.call({error, result});
        if (outcome.isError())
            qWarning().noquote() << "WindowHost: the answer to" << operation
                                 << "failed:" << outcome.toString();
    });
}

QCoro::Task<QVariant> WindowHost::request(QString label, QString operation, QVariantMap arguments) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (operation == QLatin1String("listen"))
        throw WindowHostError("listen needs a handler: C++ callers connect to hostEvent");
    co_return perform(label, operation, arguments);
}

QWindow* WindowHost::windowFor(const QString& label) const {
    QWindow* window = m_windows.value(label);
    if (!window)
        throw WindowHostError(
            QStringLiteral("no window is labelled \"%1\"").arg(label).toStdString());
    return window;
}

QVariant WindowHost::perform(const QString& label, const QString& operation,
                             const QVariantMap& arguments) {
    QWindow* window = windowFor(label);
    if (operation == QLatin1String("name"))
        return identity::productName;
    if (operation == QLatin1String("version"))
        return identity::version;
    if (operation == QLatin1String("emit")) {
        emit hostEvent(arguments.value("event").toString(), arguments.value("payload"));
        return {};
    }
    if (operation == QLatin1String("unlisten")) {
        m_listeners.remove(arguments.value("id").toInt());
        return {};
    }
    return performWindowOperation(*window, operation);
}

QVariant WindowHost::listen(const QJSValue& arguments) {
    const QJSValue handler = arguments.property("handler");
    const QString event = arguments.property("event").toString();
    if (!handler.isCallable() || event.isEmpty())
        throw WindowHostError("listen needs an event name and a handler function");
    const int id = ++m_lastListener;
    m_listeners.insert(id, {event, handler});
    return id;
}

void WindowHost::deliver(const QString& event, const QVariant& payload) {
    // A handler may listen or unlisten while it runs: walk a copy.
    if (!m_engine)
        return;
    const auto listeners = m_listeners;
    for (const Listener& listener : listeners) {
        if (listener.event != event)
            continue;
        const QJSValue outcome = listener.handler.call({nullIfEmpty(*m_engine, payload)});
        if (outcome.isError())
            qWarning().noquote() << "WindowHost: a listener of" << event
                                 << "failed:" << outcome.toString();
    }
}
