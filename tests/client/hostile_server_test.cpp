// The client against servers that misbehave on purpose, in every Gradio generation where the
// fault can happen: jobs the server has lost, streams that stay lively for ever, results in the
// wrong form, and floods meant to exhaust memory. Every job must end on its own, in words, with
// the client's memory bounded.
#include "background/detached_task.h"
#include "client/settings.h"
#include "failure/failure.h"
#include "tests/client/fixtures.h"
#include "tests/client/local_space_calls.h"
#include "tests/client/memory_use.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>

using namespace std::chrono_literals;

#ifdef __SANITIZE_ADDRESS__
// Freed memory waits in the sanitizer's quarantine (256 MB by default) before it is given back,
// and would count as held: a small one lets the memory figures mean what they say.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=4";
}
#endif

namespace {

const QString jobId = "job-1";
// A client's memory may grow this much above idle while a server floods it.
constexpr qint64 memoryBoundKb = 64 * 1024;

QJsonObject msg(const QString& kind, QJsonObject fields = {}) {
    fields.insert("msg", kind);
    if (!fields.contains("event_id"))
        fields.insert("event_id", jobId);
    return fields;
}

QByteArray compact(const QJsonObject& message) {
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

// The head of an unmasked WebSocket text frame of `length` bytes, as a server sends it; the payload
// may follow in pieces.
QByteArray wsFrameHead(quint64 length) {
    QByteArray head("\x81", 1);
    if (length < 126) {
        head.append(char(length));
    } else if (length < 65536) {
        head.append(char(126));
        head.append(char(length >> 8)).append(char(length & 0xff));
    } else {
        head.append(char(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            head.append(char((length >> shift) & 0xff));
    }
    return head;
}

QByteArray wsFrame(const QByteArray& payload) {
    return wsFrameHead(quint64(payload.size())) + payload;
}

QByteArray sseEvent(const QByteArray& data) {
    return "data: " + data + "\n\n";
}

// A message as `protocol` carries it: a WebSocket frame ("ws") or a server-sent event.
QByteArray carried(const QString& protocol, const QJsonObject& message) {
    return protocol == "ws" ? wsFrame(compact(message)) : sseEvent(compact(message));
}

// These pieces, one by one, then the end.
std::function<QByteArray()> listed(QList<QByteArray> pieces) {
    return [pieces, at = qsizetype(0)]() mutable { return pieces.value(at++); };
}

// The same piece for ever.
std::function<QByteArray()> endless(const QByteArray& piece) {
    return [piece] { return piece; };
}

// The job's endpoint: the queued "/run" (fn_index 0), or "/echo", which runs over plain HTTP.
QString endpointFor(const QString& protocol) {
    return protocol == "http" ? "/echo" : "/run";
}

// A Space of one Gradio generation ("ws" for 3.x, "sse" to "sse_v3" for 4.x and 5.x, or "http":
// the job unqueued) whose job gets these pieces: the bytes of its WebSocket after the upgrade
// ("ws"), its own event stream ("sse"), the session's stream after the join (later ones), or the
// body of its reply ("http").
void serveJob(TestServer& server, const QString& protocol, std::function<QByteArray()> pieces,
              int paceMs = 0) {
    QJsonObject config = spaceConfig(protocol == "ws" || protocol == "http" ? "3.50.2" : "4.44.0");
    if (protocol.startsWith("sse"))
        config.insert("protocol", protocol);
    server.serveSpace(config, spaceInfo());
    TestServer::Response body;
    body.pieces = std::move(pieces);
    body.paceMs = paceMs;
    if (protocol == "ws") {
        server.routeUpgrades = true;
        server.route("GET", "/queue/join", [body](const TestServer::Request& request) {
            TestServer::Response upgrade = body;
            upgrade.status = 101;
            const QByteArray accept =
                QCryptographicHash::hash(request.headers.value("sec-websocket-key") +
                                             "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                         QCryptographicHash::Sha1)
                    .toBase64();
            upgrade.headers = {{"Upgrade", "websocket"},
                               {"Connection", "Upgrade"},
                               {"Sec-WebSocket-Accept", accept}};
            return upgrade;
        });
        return;
    }
    body.headers = {
        {"Content-Type", protocol == "http" ? "application/json" : "text/event-stream"}};
    if (protocol == "http") {
        server.route("POST", "/run/echo", body);
    } else if (protocol == "sse") {
        server.route("GET", "/queue/join", body);
        server.route("POST", "/queue/data", TestServer::json(QJsonObject{{"success", true}}));
    } else {
        server.route("POST", "/queue/join", TestServer::json(QJsonObject{{"event_id", jobId}}));
        server.route("GET", "/queue/data", body);
    }
}

// The failure a job ended with, or nothing when it yielded its data.
std::optional<Failure> failureOf(gradio::Client& handle, const QString& protocol,
                                 int timeoutMs = 20000) {
    try {
        await(handle.predict(endpointFor(protocol), {}), timeoutMs);
    } catch (const Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

void addProtocols(const QStringList& protocols) {
    QTest::addColumn<QString>("protocol");
    for (const QString& protocol : protocols)
        QTest::newRow(protocol.toUtf8().constData()) << protocol;
}

const QStringList everyProtocol{"ws", "sse", "sse_v1", "sse_v2", "sse_v3", "http"};

// The peak of this process's memory above its idle level while `work` runs, in kB.
qint64 memoryAboveIdle(const std::function<void()>& work) {
    if (!memory_use::resetPeak())
        qWarning() << "The memory peak could not be reset: the figure starts at the process's";
    const qint64 idle = memory_use::residentKb();
    work();
    return memory_use::peakKb() - idle;
}

} // namespace

class HostileServerTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        gradio::settings::setRequestLimit(5s);
        gradio::settings::setDeadlines(10s, 10s);
        gradio::settings::setJobLimit(5s);
        gradio::settings::setCaps(8 << 20, 32 << 20, 100 << 20);
    }

    // Whatever a job left running (its stream, a request to a server now gone) ends too.
    void cleanup() {
        finishBackgroundWork(5s);
        QCOMPARE(detachedTasksRunning(), 0);
    }

    // The server says "close_stream" while the job waits for its result: it has nothing pending
    // for the session, so it has lost the job. A few new streams, then the job ends in words.
    void lostJobEnds_data() { addProtocols({"sse_v1", "sse_v2", "sse_v3"}); }
    void lostJobEnds() {
        QFETCH(QString, protocol);
        TestServer server;
        serveJob(server, protocol, listed({sseEvent("{\"msg\": \"close_stream\"}")}));
        auto handle = await(gradio::client(server.address()));
        QElapsedTimer clock;
        clock.start();
        const std::optional<Failure> failure = failureOf(*handle, protocol, 6000);
        qInfo() << "ended after" << clock.elapsed() << "ms and"
                << server.requestsTo("/queue/data").size() << "streams";
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(failure->detail(), "The server lost the job before it finished; try again.");
        QVERIFY(server.requestsTo("/queue/data").size() <= 4); // the first and 3 more
    }

    // Heartbeats (or progress) and nothing else: the job ends at its own limit, however lively
    // the server; zarnu-call too, with --job-limit.
    void livelyJobEndsAtItsLimit_data() { addProtocols(everyProtocol); }
    void livelyJobEndsAtItsLimit() {
        QFETCH(QString, protocol);
        const QJsonObject lively = protocol == "sse_v2" || protocol == "ws"
                                       ? msg("progress", {{"progress_data", QJsonArray{}}})
                                       : msg("heartbeat");
        TestServer server;
        serveJob(server, protocol,
                 endless(protocol == "http" ? QByteArray(" ") : carried(protocol, lively)), 50);
        gradio::ClientOptions options;
        options.job_limit = 1500ms;
        auto handle = await(gradio::client(server.address(), options));
        QElapsedTimer clock;
        clock.start();
        const std::optional<Failure> failure = failureOf(*handle, protocol);
        qInfo() << "ended after" << clock.elapsed() << "ms";
        QCOMPARE(failure->detail(), "The server did not finish the job within 1.5 s.");
        QVERIFY2(clock.elapsed() >= 1400 && clock.elapsed() < 4000,
                 qPrintable(QString::number(clock.elapsed())));

        const CallResult call =
            runCall({server.address(), endpointFor(protocol), "--job-limit", "1.5"});
        QCOMPARE(call.exitCode, 1);
        QCOMPARE(call.lines.value(call.lines.size() - 1).value("stage").toString(), "error");
        QVERIFY(call.err.contains("zarnu-call: The server did not finish the job within 1.5 s."));
    }

    // A result whose outputs are not a list ends the job as failed, never as a success without
    // data: in-process and in zarnu-call's exit status.
    void malformedResultFails_data() {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QJsonObject>("completion");
        const QJsonObject number = msg("process_completed", {{"success", true}, {"output", 7}});
        const QJsonObject text =
            msg("process_completed", {{"success", true}, {"output", QJsonObject{{"data", "x"}}}});
        for (const QString& protocol : everyProtocol) {
            QTest::addRow("%s, output 7", qPrintable(protocol)) << protocol << number;
            QTest::addRow("%s, data \"x\"", qPrintable(protocol)) << protocol << text;
        }
    }
    void malformedResultFails() {
        QFETCH(QString, protocol);
        QFETCH(QJsonObject, completion);
        TestServer server;
        if (protocol == "http") {
            // The reply is what a completion's output is on the queue.
            const QJsonValue output = completion.value("output");
            serveJob(server, protocol,
                     listed({output.isObject() ? compact(output.toObject()) : QByteArray("7")}));
        } else {
            QList<QByteArray> pieces;
            if (protocol == "ws" || protocol == "sse")
                pieces.append(carried(protocol, msg("send_data")));
            pieces.append(carried(protocol, completion));
            serveJob(server, protocol, listed(pieces));
        }
        auto handle = await(gradio::client(server.address()));
        const std::optional<Failure> failure = failureOf(*handle, protocol);
        QVERIFY(failure);
        QVERIFY(!failure->detail().isEmpty());

        const CallResult call = runCall({server.address(), endpointFor(protocol)});
        QCOMPARE(call.exitCode, 1);
        QCOMPARE(call.lines.value(call.lines.size() - 1).value("stage").toString(), "error");
        for (const QJsonObject& line : call.lines)
            QVERIFY(line.value("type") != "data");
    }

    // Events that are not JSON are no sign of life: a stream of nothing else meets the
    // inactivity limit, as silence does.
    void garbageMeetsTheInactivityLimit_data() { addProtocols({"ws", "sse", "sse_v3"}); }
    void garbageMeetsTheInactivityLimit() {
        QFETCH(QString, protocol);
        TestServer server;
        const QByteArray garbage = "not a message {";
        serveJob(server, protocol, endless(protocol == "ws" ? wsFrame(garbage) : sseEvent(garbage)),
                 50);
        auto handle = await(gradio::client(server.address()));
        gradio::settings::setJobLimit(600ms);
        QElapsedTimer clock;
        clock.start();
        const std::optional<Failure> failure = failureOf(*handle, protocol);
        qInfo() << "ended after" << clock.elapsed() << "ms";
        QCOMPARE(failure->detail(), "The queue sent nothing for 0.6 s.");
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    }

    // A frame announced as 200 MB is refused as its head arrives, not read whole first.
    void hugeFrameIsRefusedAsItArrives() {
        constexpr int megabytes = 200;
        const QByteArray megabyte(1 << 20, 'x');
        TestServer server;
        serveJob(server, "ws",
                 [head = wsFrameHead(quint64(megabytes) << 20), megabyte, sent = -1]() mutable {
                     return ++sent == 0 ? head : sent <= megabytes ? megabyte : QByteArray();
                 });
        auto handle = await(gradio::client(server.address()));
        std::optional<Failure> failure;
        const qint64 above = memoryAboveIdle([&] { failure = failureOf(*handle, "ws"); });
        qInfo() << "memory above idle:" << above / 1024 << "MB";
        QCOMPARE(failure->detail(), "The queue sent a message larger than 32 MB.");
        QVERIFY2(above < memoryBoundKb, qPrintable(QString::number(above)));
    }

    // Messages for jobs that are not this connection's are kept for a while (a job's join reply
    // may come after them), but only up to a bound: a flood of them costs little, and the job
    // still gets its own result.
    void floodOfForeignMessagesIsBounded_data() { addProtocols({"sse_v1", "sse_v3"}); }
    void floodOfForeignMessagesIsBounded() {
        QFETCH(QString, protocol);
        // Three times the cap: enough to show the bound, few enough for the sanitized build.
        constexpr int messages = 100;
        const QByteArray padding(1 << 20, 'x');
        const QByteArray result = carried(
            protocol,
            msg("process_completed",
                {{"success", true}, {"output", QJsonObject{{"data", QJsonArray{"done"}}}}}));
        TestServer server;
        serveJob(server, protocol, [&padding, result, sent = 0]() mutable {
            ++sent;
            if (sent > messages + 1)
                return QByteArray();
            if (sent > messages)
                return result;
            return sseEvent("{\"msg\": \"estimation\", \"event_id\": \"other-" +
                            QByteArray::number(sent) + "\", \"padding\": \"" + padding + "\"}");
        });
        auto handle = await(gradio::client(server.address()));
        QJsonObject outcome;
        const qint64 above =
            memoryAboveIdle([&] { outcome = await(handle->predict("/run", {}), 60000); });
        qInfo() << "memory above idle:" << above / 1024 << "MB";
        QCOMPARE(outcome.value("data").toArray(), QJsonArray{"done"});
        QVERIFY2(above < memoryBoundKb, qPrintable(QString::number(above)));
    }

    // A generating job's edits that append without end: its outputs are held to their cap, and
    // the job fails there.
    void growingGenerationIsCapped_data() { addProtocols({"sse_v2", "sse_v3"}); }
    void growingGenerationIsCapped() {
        QFETCH(QString, protocol);
        constexpr int edits = 30;
        const QByteArray chunk(1 << 20, 'x');
        const QByteArray first = carried(
            protocol, msg("process_generating",
                          {{"success", true}, {"output", QJsonObject{{"data", QJsonArray{""}}}}}));
        TestServer server;
        serveJob(server, protocol, [&chunk, first, sent = 0]() mutable {
            ++sent;
            if (sent == 1)
                return first;
            if (sent > edits + 1)
                return QByteArray();
            return sseEvent("{\"msg\": \"process_generating\", \"event_id\": \"job-1\", "
                            "\"success\": true, \"output\": {\"data\": [[[\"append\", [], \"" +
                            chunk + "\"]]]}}");
        });
        auto handle = await(gradio::client(server.address()));
        int dataEvents = 0;
        std::optional<Failure> failure;
        const qint64 above = memoryAboveIdle([&] {
            try {
                await(handle->predict("/run", {}, [&dataEvents](gradio::Job& job) {
                    job.on("data", [&dataEvents](const QJsonObject&) { ++dataEvents; });
                }));
            } catch (const Failure& error) {
                failure = error;
            }
        });
        qInfo() << "memory above idle:" << above / 1024 << "MB after" << dataEvents
                << "data events";
        QCOMPARE(failure->detail(), "The server's outputs grew larger than 4 MB.");
        QVERIFY2(above < memoryBoundKb, qPrintable(QString::number(above)));
    }
};

QTEST_GUILESS_MAIN(HostileServerTest)
#include "hostile_server_test.moc"
