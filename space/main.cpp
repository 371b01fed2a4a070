#include "echo_engine.h"
#include "space_server.h"
#ifdef ZARNU_HAVE_OFFLINE_ENGINE
#include "offline/offline_engine.h"
#endif

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

std::unique_ptr<Engine> makeEngine(const QString& name, QString* error) {
    if (name == QLatin1String("echo"))
        return makeEchoEngine();
#ifdef ZARNU_HAVE_OFFLINE_ENGINE
    if (name == QLatin1String("offline"))
        return makeOfflineEngine(error);
#endif
    *error = QStringLiteral("unknown or unavailable engine \"%1\"").arg(name);
    return nullptr;
}

#ifdef Q_OS_UNIX
// SIGINT and SIGTERM end the event loop normally, so that the stored files are removed.
int signalPipe[2];

void quitOnSignals(QCoreApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = [](int) {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
    };
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}
#endif

int fail(const QString& message) {
    std::fprintf(stderr, "zarnu-space: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zarnu-space"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A local speech-translation Space with the Gradio protocol, on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port to listen on; 0 picks a free one."),
                                  QStringLiteral("N"), QStringLiteral("7860"));
    const QCommandLineOption engine(QStringLiteral("engine"),
                                    QStringLiteral("Translation engine: echo or offline."),
                                    QStringLiteral("NAME"), QStringLiteral("echo"));
    const QCommandLineOption noQueue(
        QStringLiteral("no-queue"),
        QStringLiteral("Run jobs over plain HTTP instead of the queue."));
    const QCommandLineOption queueSize(QStringLiteral("queue-size"),
                                       QStringLiteral("Most jobs waiting or running at once."),
                                       QStringLiteral("N"), QStringLiteral("32"));
    parser.addOptions({port, engine, noQueue, queueSize});
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        return fail(
            QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));

    bool ok = false;
    const uint portNumber = parser.value(port).toUInt(&ok);
    if (!ok || portNumber > 65535)
        return fail(QStringLiteral("--port takes a number from 0 to 65535"));
    const int capacity = parser.value(queueSize).toInt(&ok);
    if (!ok || capacity < 1)
        return fail(QStringLiteral("--queue-size takes a number of at least 1"));
    QString problem;
    std::unique_ptr<Engine> chosen = makeEngine(parser.value(engine), &problem);
    if (!chosen)
        return fail(problem);

    SpaceServer::Options options;
    options.queued = !parser.isSet(noQueue);
    options.queueSize = capacity;
    SpaceServer server(std::move(chosen), options);
    const quint16 listening = server.listen(quint16(portNumber));
    if (listening == 0) {
        std::fprintf(stderr, "zarnu-space: cannot listen on 127.0.0.1:%u\n", portNumber);
        return 1;
    }
#ifdef Q_OS_UNIX
    quitOnSignals(app);
#endif
    std::printf("listening on http://127.0.0.1:%u/\n", unsigned(listening));
    std::fflush(stdout);
    return app.exec();
}
