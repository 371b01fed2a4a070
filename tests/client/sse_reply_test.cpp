#include "client/settings.h"
#include "client/sse_reply.h"
#include "tests/client/fixtures.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

TestServer::Response stream(const QByteArray& body) {
    TestServer::Response response;
    response.headers.append({"Content-Type", QByteArray("text/event-stream")});
    response.body = body;
    return response;
}

TestServer::Response redirectTo(const QString& location) {
    TestServer::Response response;
    response.status = 307;
    response.headers.append({"Location", location.toUtf8()});
    return response;
}

const QByteArray oneEvent = "data: {\"msg\": \"heartbeat\"}\n\n";
const gradio::Headers withToken{{"Authorization", "Bearer hf_SECRET"}};

// One event stream read to its end: the messages it gave and how it ended.
struct Reading {
    QList<QJsonObject> messages;
    std::optional<gradio::SseReply::End> end;
};

Reading readStream(const QString& url, const gradio::Headers& headers = {}) {
    Reading reading;
    gradio::SseReply reply(
        QUrl(url), headers,
        [&](const QJsonObject& message, qsizetype) { reading.messages.append(message); },
        [&](const gradio::SseReply::End& end) { reading.end = end; });
    if (!QTest::qWaitFor([&] { return reading.end.has_value(); }, 20000))
        qWarning() << "The stream did not end.";
    return reading;
}

} // namespace

// The queue's event stream against servers that misbehave, as other requests meet them: redirects
// elsewhere, streams cut short, bytes trickling in, events too large to take in.
class SseReplyTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        gradio::settings::setRequestLimit(5s);
        gradio::settings::setDeadlines(10s, 10s);
        gradio::settings::setJobLimit(10s);
        gradio::settings::setCaps(8 << 20, 32 << 20, 100 << 20);
    }

    void credentialsStayWithTheirOrigin() {
        TestServer space;
        TestServer elsewhere;
        space.route("GET", "/queue/data", redirectTo(elsewhere.address() + "/queue/data"));
        elsewhere.route("GET", "/queue/data", stream(oneEvent));
        space.route("GET", "/moved", redirectTo("/here"));
        space.route("GET", "/here", stream(oneEvent));

        const Reading away = readStream(space.address() + "/queue/data", withToken);
        QVERIFY(away.end);
        QCOMPARE(away.messages.size(), 1);
        QCOMPARE(space.requestsTo("/queue/data").value(0).headers.value("authorization"),
                 QByteArray("Bearer hf_SECRET"));
        QCOMPARE(elsewhere.requestsTo("/queue/data").size(), 1);
        QVERIFY(!elsewhere.requestsTo("/queue/data")[0].headers.contains("authorization"));

        // Within the origin the token goes along.
        const Reading here = readStream(space.address() + "/moved", withToken);
        QCOMPARE(here.messages.size(), 1);
        QCOMPARE(space.requestsTo("/here").value(0).headers.value("authorization"),
                 QByteArray("Bearer hf_SECRET"));
    }

    void redirectLoopEnds() {
        TestServer server;
        server.route("GET", "/a", redirectTo("/b"));
        server.route("GET", "/b", redirectTo("/a"));
        const Reading reading = readStream(server.address() + "/a");
        QVERIFY(reading.end);
        QCOMPARE(reading.end->failure, "Too many redirects from 127.0.0.1.");
    }

    void streamCutShortFails() {
        TestServer server;
        TestServer::Response cut = stream(oneEvent);
        cut.announcedLength = 1000;
        server.route("GET", "/queue/data", cut);
        const Reading reading = readStream(server.address() + "/queue/data");
        QVERIFY(reading.end);
        QCOMPARE(reading.end->failure,
                 QString("The reply from 127.0.0.1 ended after %1 of its 1000 bytes.")
                     .arg(oneEvent.size()));
    }

    void tricklingStreamMeetsTheJobLimit() {
        // A byte every 50 ms, but never a whole event: the stream counts as silent.
        TestServer server;
        TestServer::Response slow = stream("data: {\"msg\": \"estimation\"" + QByteArray(200, ' '));
        slow.trickleMs = 50;
        server.route("GET", "/queue/data", slow);
        gradio::settings::setJobLimit(600ms);
        QElapsedTimer clock;
        clock.start();
        const Reading reading = readStream(server.address() + "/queue/data");
        QVERIFY(reading.end);
        QVERIFY(reading.end->timedOut);
        QCOMPARE(reading.end->limitSeconds, 0.6);
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    }

    void tricklingRefusalMeetsTheDeadline() {
        // A failure's body trickling in: the request's deadline holds until a stream begins.
        TestServer server;
        TestServer::Response slow =
            TestServer::json(QJsonObject{{"detail", "Queue is full."}}, 503);
        slow.trickleMs = 100;
        server.route("GET", "/queue/data", slow);
        gradio::settings::setDeadlines(600ms, 600ms);
        const Reading reading = readStream(server.address() + "/queue/data");
        QVERIFY(reading.end);
        QCOMPARE(reading.end->failure, "No complete answer from 127.0.0.1 within 0.6 s.");
    }

    void oversizedEventFails() {
        TestServer server;
        server.route("GET", "/queue/data",
                     stream(oneEvent + "data: \"" + QByteArray(2 << 20, 'x') + "\"\n\n"));
        gradio::settings::setCaps(8 << 20, 1 << 20, 100 << 20);
        const Reading reading = readStream(server.address() + "/queue/data");
        QVERIFY(reading.end);
        QCOMPARE(reading.messages.size(), 1);
        QCOMPARE(reading.end->failure, "The server sent an event larger than 1 MB.");
    }
};

QTEST_GUILESS_MAIN(SseReplyTest)
#include "sse_reply_test.moc"
