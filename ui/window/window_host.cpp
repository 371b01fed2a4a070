/*
 * Answers window operations requested from QML by label. call() queues the work on a zero timer,
 * which finds the window through windowFor(), runs performWindowOperation() and hands the callback
 * an error or a result. The label is looked up only when the timer fires, and the engine set by
 * create() converts the result.
 */
#include "ui/window/window_host.h"

#include "ui/program/engine_parts.h"
#include "ui/window/window_operations.h"

#include <QTimer>
#include <QWindow>

WindowHost::WindowHost(QObject* parent) : QObject(parent) {}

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
    // With `this` as the context object, a queued call is dropped if the host is destroyed first.
    QTimer::singleShot(0, this, [this, label, operation, callback]() mutable {
        QJSValue error(QJSValue::NullValue);
        QJSValue result(QJSValue::NullValue);
        try {
            const QVariant answer = performWindowOperation(*windowFor(label), operation);
            // An invalid answer leaves the result null, whereas isMaximized on a normal window
            // yields a valid false and reaches the callback as false.
            if (answer.isValid())
                result = m_engine->toScriptValue(answer);
        } catch (const Failure& refused) {
            error = QJSValue(refused.detail());
        }
        if (!callback.isCallable())
            return;
        const QJSValue outcome = callback.call({error, result});
        if (outcome.isError())
            qWarning().noquote() << "WindowHost: the answer to" << operation
                                 << "failed:" << outcome.toString();
    });
}

QWindow* WindowHost::windowFor(const QString& label) const {
    // Null covers both an unknown label and a window since destroyed, whose QPointer has cleared
    // itself.
    QWindow* window = m_windows.value(label);
    if (!window)
        throw Failure(Cause::Refused, QStringLiteral("no window is labelled \"%1\"").arg(label));
    return window;
}
