#include "background/detached_task.h"
#include "space/echo_engine.h"
#include "space/space_server.h"
#ifdef ZARNU_HAVE_OFFLINE_ENGINE
#include "space/offline/offline_engine.h"
#endif

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <cstdio>
#include <optional>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// Throws an Internal Failure for an engine that is unknown or cannot start.
std::unique_ptr<Engine> makeEngine(const QString& name,
                                   [[maybe_unused]] const QString& warmLanguage) {
    if (name == QLatin1String("echo"))
        return makeEchoEngine();
#ifdef ZARNU_HAVE_OFFLINE_ENGINE
    if (name == QLatin1String("offline"))
        return makeOfflineEngine(warmLanguage);
#endif
    throw Failure(Cause::Internal,
                  QStringLiteral("unknown or unavailable engine \"%1\"").arg(name));
}

#ifdef Q_OS_UNIX
// SIGINT, SIGTERM and SIGHUP end the event loop normally, so that the stored files are removed.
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
    ::sigaction(SIGHUP, &action, nullptr);
}
#endif

// The launch secret comes on standard input, as its first line: never on the command line, where
// every user of the machine can read it, nor in the environment, which the process's own user
// can read for as long as it runs (unsetting a variable does not clear it from there).
std::optional<QByteArray> readSecret() {
    char line[1024] = {};
    if (!std::fgets(line, sizeof line, stdin))
        return std::nullopt;
    const QByteArray secret = QByteArray(line).trimmed();
    if (secret.isEmpty())
        return std::nullopt;
    return secret;
}

int fail(const QString& message) {
    std::fprintf(stderr, "zarnu-space: %s\n", qPrintable(message));
    return 2;
}

// The option's value as a whole number of at least `minimum`; none when it is not one.
std::optional<int> numberAtLeast(const QCommandLineParser& parser, const QCommandLineOption& option,
                                 int minimum) {
    bool ok = false;
    const int value = parser.value(option).toInt(&ok);
    return ok && value >= minimum ? std::optional<int>(value) : std::nullopt;
}

// The message for an option that takes such a number.
QString wantsNumber(const QCommandLineOption& option, int minimum) {
    return QStringLiteral("--%1 takes a number of at least %2")
        .arg(option.names().constFirst())
        .arg(minimum);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zarnu-space"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZARNU_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A local speech-translation Space with the Gradio protocol, on 127.0.0.1.\n"
                       "With --secret-stdin, every request must carry the secret read from "
                       "standard input as \"Authorization: Bearer <secret>\" (a GET may carry "
                       "it as \"?token=<secret>\" instead)."));
    parser.addHelpOption();
    parser.addVersionOption();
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
    const QCommandLineOption protocol(
        QStringLiteral("protocol"),
        QStringLiteral("Queue protocol of the Gradio generation to play: ws (3.x), sse (4.0-4.8), "
                       "sse_v1 (4.9-4.15), sse_v2 (4.16 on) or sse_v3 (late 4.x, 5.x)."),
        QStringLiteral("NAME"), QStringLiteral("ws"));
    const QCommandLineOption apiPrefix(
        QStringLiteral("api-prefix"),
        QStringLiteral("Path in front of every route but /config, as 5.x's /gradio_api."),
        QStringLiteral("PREFIX"), QString());
    const QCommandLineOption heartbeat(
        QStringLiteral("heartbeat-ms"),
        QStringLiteral("Milliseconds of quiet after which a stream sends a heartbeat."),
        QStringLiteral("MS"), QStringLiteral("15000"));
    const QCommandLineOption generate(
        QStringLiteral("generate-ms"),
        QStringLiteral("Make every job a generator that gives its text out word by word, this "
                       "many milliseconds apart, before its last outputs; 0: plain jobs."),
        QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption requestTime(
        QStringLiteral("request-timeout-ms"),
        QStringLiteral("Milliseconds a client has for a request's headers, and may stay idle."),
        QStringLiteral("MS"), QStringLiteral("10000"));
    const QCommandLineOption answerTime(
        QStringLiteral("answer-timeout-ms"),
        QStringLiteral("Milliseconds a queued client has for its job's data once asked for it."),
        QStringLiteral("MS"), QStringLiteral("5000"));
    const QCommandLineOption keepFiles(
        QStringLiteral("keep-files-ms"),
        QStringLiteral("Milliseconds an uploaded or translated file is kept after it is written."),
        QStringLiteral("MS"), QStringLiteral("300000"));
    const QCommandLineOption storeSize(
        QStringLiteral("store-mb"),
        QStringLiteral("Megabytes the uploaded and translated files may take together; an upload "
                       "beyond them is refused."),
        QStringLiteral("MB"), QStringLiteral("256"));
    const QCommandLineOption secretOnStdin(
        QStringLiteral("secret-stdin"),
        QStringLiteral("Read a launch secret from the first line of standard input; every "
                       "request must then carry it."));
    const QCommandLineOption warmLanguage(
        QStringLiteral("warm-language"),
        QStringLiteral("Target language whose translator the offline engine loads at start; "
                       "others load on their first use."),
        QStringLiteral("LANGUAGE"), QStringLiteral("Spanish"));
    const QCommandLineOption s2stOnly(
        QStringLiteral("s2st-only"),
        QStringLiteral("Name only /s2st, as the second SeamlessM4T Space does (/run keeps its "
                       "fn_index but no name)."));
    parser.addOptions({port, engine, noQueue, queueSize, protocol, apiPrefix, heartbeat, generate,
                       s2stOnly, requestTime, answerTime, keepFiles, storeSize, secretOnStdin,
                       warmLanguage});
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        return fail(
            QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));

    bool ok = false;
    const uint portNumber = parser.value(port).toUInt(&ok);
    if (!ok || portNumber > 65535)
        return fail(QStringLiteral("--port takes a number from 0 to 65535"));
    const std::optional<int> capacity = numberAtLeast(parser, queueSize, 1);
    if (!capacity)
        return fail(wantsNumber(queueSize, 1));
    const std::optional<int> storeMegabytes = numberAtLeast(parser, storeSize, 1);
    if (!storeMegabytes)
        return fail(wantsNumber(storeSize, 1));
    // Someone who put a secret in the environment would otherwise get an open server.
    if (qEnvironmentVariableIsSet("ZARNU_SPACE_SECRET"))
        return fail(QStringLiteral("the secret is not read from ZARNU_SPACE_SECRET; give it on "
                                   "standard input with --secret-stdin"));
    QByteArray secret;
    if (parser.isSet(secretOnStdin)) {
        const std::optional<QByteArray> given = readSecret();
        if (!given)
            return fail(QStringLiteral("--secret-stdin found no secret on standard input"));
        secret = *given;
    }
    const std::optional<SpaceProtocol> chosenProtocol = parseSpaceProtocol(parser.value(protocol));
    if (!chosenProtocol)
        return fail(QStringLiteral("--protocol takes ws, sse, sse_v1, sse_v2 or sse_v3"));
    QString prefix = parser.value(apiPrefix);
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    static const QRegularExpression pathPattern(QStringLiteral("^(/[A-Za-z0-9._~-]+)*$"));
    if (!pathPattern.match(prefix).hasMatch())
        return fail(QStringLiteral("--api-prefix takes a path such as /gradio_api"));
    SpaceServer::Options options;
    // The times in milliseconds, each with the least it may be.
    const struct {
        const QCommandLineOption& option;
        int least;
        std::chrono::milliseconds& time;
    } times[] = {{heartbeat, 1, options.heartbeat},
                 {generate, 0, options.generationPace},
                 {requestTime, 1, options.http.requestTime},
                 {answerTime, 1, options.answerTime},
                 {keepFiles, 1, options.keepFiles}};
    for (const auto& [option, least, time] : times) {
        const std::optional<int> milliseconds = numberAtLeast(parser, option, least);
        if (!milliseconds)
            return fail(wantsNumber(option, least));
        time = std::chrono::milliseconds(*milliseconds);
    }
    std::unique_ptr<Engine> chosen;
    try {
        chosen = makeEngine(parser.value(engine), parser.value(warmLanguage));
    } catch (const Failure& failure) {
        return fail(failure.detail());
    }

    options.queued = !parser.isSet(noQueue);
    options.queueSize = *capacity;
    options.storeBytes = qint64(*storeMegabytes) * 1024 * 1024;
    options.protocol = *chosenProtocol;
    options.apiPrefix = prefix;
    options.secret = secret;
    options.runNamed = !parser.isSet(s2stOnly);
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
    const int status = app.exec();
    // Jobs under way end before the server does, so none is cut off halfway; a stuck engine
    // cannot hold the ending up for long.
    server.stopServing();
    finishBackgroundWork(std::chrono::seconds(3));
    return status;
}
