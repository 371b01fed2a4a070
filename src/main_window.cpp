#include "src/main_window.h"

#include "background/first_frame.h"
#include "src/engine_setup.h"
#include "ui/window/edge_resizer.h"
#include "ui/window/window_host.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

QQuickWindow* openMainWindow(QQmlApplicationEngine& engine, WindowHost& host, const QUrl& page) {
    prepareEngine(engine);
    // The load's messages are kept: on failure they are the cause, on success they are passed on.
    engine.setOutputWarningsToStandardError(false);
    QStringList messages;
    const auto collecting = QObject::connect(&engine, &QQmlEngine::warnings,
                                             [&messages](const QList<QQmlError>& warnings) {
                                                 for (const QQmlError& warning : warnings)
                                                     messages.append(warning.toString());
                                             });
    engine.load(page);
    QObject::disconnect(collecting);
    QObject::connect(&engine, &QQmlEngine::warnings, &engine, [](const QList<QQmlError>& warnings) {
        for (const QQmlError& warning : warnings)
            qWarning().noquote() << warning.toString();
    });

    if (engine.rootObjects().isEmpty()) {
        if (messages.isEmpty())
            messages.append(QStringLiteral("%1 made no window").arg(page.toString()));
        throw Failure(Cause::Internal, messages.join(QLatin1Char('\n')));
    }
    for (const QString& message : std::as_const(messages))
        qWarning().noquote() << message;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window)
        throw Failure(Cause::Internal, QStringLiteral("%1 is not a window").arg(page.toString()));

    window->setTitle(window_record::title);
    window->setFlags(Qt::Window | Qt::FramelessWindowHint);
    window->resize(window_record::size);
    host.addWindow(window_record::label, window);
    EdgeResizer::install(window);
    // frameSwapped comes from the render thread; the work that waited runs on the GUI thread.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, &first_frame::shown,
                     Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    window->show();
    return window;
}
