#include "client/client.h"
#include "client/files.h"
#include "client/http.h"
#include "client/settings.h"
#include "tests/client/fixtures.h"

#include <QElapsedTimer>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The location goes into the header as given, so callers can pass a path such as "/b" to stay on
// the same origin or a full address to leave it.
TestServer::Response redirectTo(const QString& location, int status = 302) {
    TestServer::Response response;
    response.status = status;
    response.headers.append({"Location", location.toUtf8()});
    return response;
}

// Blocks in await's event loop until the request ends, which also lets a TestServer in the same
// thread answer. Failed exchanges are checked through the returned result, not caught.
gradio::HttpResult get(const QString& url, gradio::Headers headers = {}) {
    return await(gradio::httpRequest("GET", QUrl(url), std::move(headers)));
}

const gradio::Headers withToken{{"Authorization", "Bearer hf_SECRET"}};

} // namespace

// The HTTP layer against servers that misbehave: redirects elsewhere, replies cut short, bytes
// trickling in, replies too large to take in.
class HttpTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row, so the 600 ms deadline set by
    // the trickling test does not carry over to the next one.
    void init() {
        gradio::settings::setRequestLimit(5s);
        gradio::settings::setDeadlines(10s, 10s);
    }

    // Each row is one hop. The values must be streamed in the order and with the exact types of
    // the columns above them; in refused rows those after the empty target are mere fillers, as
    // the test returns before reading them.
    void redirectRules_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QString>("to"); // empty: refused
        QTest::addColumn<QByteArray>("newMethod");
        QTest::addColumn<bool>("keepsBody");
        QTest::addColumn<bool>("keepsCredentials");
        QTest::newRow("same origin, relative")
            << "https://a.hf.space/config" << QByteArray("GET") << 302 << QByteArray("/v2/config")
            << "https://a.hf.space/v2/config" << QByteArray("GET") << true << true;
        QTest::newRow("another host")
            << "https://a.hf.space/config" << QByteArray("GET") << 301
            << QByteArray("https://evil.example/config") << "https://evil.example/config"
            << QByteArray("GET") << true << false;
        // The port is part of the origin: 7860 to 7861 on the same host already costs the request
        // its credentials.
        QTest::newRow("another port")
            << "http://127.0.0.1:7860/config" << QByteArray("GET") << 307
            << QByteArray("http://127.0.0.1:7861/config") << "http://127.0.0.1:7861/config"
            << QByteArray("GET") << true << false;
        // 443 is the default for https and host names ignore case, so both URLs have one origin
        // and the credentials stay.
        QTest::newRow("default port written out")
            << "https://a.hf.space/x" << QByteArray("GET") << 302
            << QByteArray("https://A.hf.space:443/y") << "https://A.hf.space:443/y"
            << QByteArray("GET") << true << true;
        // A change of scheme is a change of origin, even towards https, so the hop is followed but
        // without credentials.
        QTest::newRow("http to https, same host")
            << "http://a.hf.space/x" << QByteArray("GET") << 301
            << QByteArray("https://a.hf.space/x") << "https://a.hf.space/x" << QByteArray("GET")
            << true << false;
        QTest::newRow("https to http refused")
            << "https://a.hf.space/x" << QByteArray("GET") << 302
            << QByteArray("http://a.hf.space/x") << "" << QByteArray() << false << false;
        QTest::newRow("other scheme refused")
            << "https://a.hf.space/x" << QByteArray("GET") << 302
            << QByteArray("file:///etc/passwd") << "" << QByteArray() << false << false;
        // An empty reference would resolve to the very URL just requested, so a blank location is
        // refused instead of being fetched again.
        QTest::newRow("empty location refused")
            << "https://a.hf.space/x" << QByteArray("GET") << 302 << QByteArray(" ") << ""
            << QByteArray() << false << false;
        // Body and credentials are decided separately: the switch to GET drops the body, while the
        // unchanged origin keeps the credentials.
        QTest::newRow("303 after POST fetches with GET")
            << "https://a.hf.space/run" << QByteArray("POST") << 303 << QByteArray("/result")
            << "https://a.hf.space/result" << QByteArray("GET") << false << true;
        QTest::newRow("302 after POST fetches with GET")
            << "https://a.hf.space/run" << QByteArray("POST") << 302 << QByteArray("/result")
            << "https://a.hf.space/result" << QByteArray("GET") << false << true;
        // Unlike 302 and 303 above, 308 must repeat the request as it was, so the method and the
        // body both survive.
        QTest::newRow("308 keeps POST and body")
            << "https://a.hf.space/run" << QByteArray("POST") << 308 << QByteArray("/run/")
            << "https://a.hf.space/run/" << QByteArray("POST") << true << true;
    }
    void redirectRules() {
        QFETCH(QString, from);
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(QByteArray, location);
        QFETCH(QString, to);
        QFETCH(QByteArray, newMethod);
        QFETCH(bool, keepsBody);
        QFETCH(bool, keepsCredentials);
        // Only the next step is computed here; no server runs and the hosts in the table are never
        // contacted.
        const gradio::Redirect next = gradio::followRedirect(QUrl(from), method, status, location);
        if (to.isEmpty()) {
            QVERIFY(!next.refusal.isEmpty());
            return;
        }
        QVERIFY2(next.refusal.isEmpty(), qPrintable(next.refusal));
        QCOMPARE(next.url, QUrl(to));
        QCOMPARE(next.method, newMethod);
        QCOMPARE(next.keepsBody, keepsBody);
        QCOMPARE(next.keepsCredentials, keepsCredentials);
    }

    void credentialsStayWithTheirOrigin() {
        TestServer space;
        TestServer elsewhere;
        space.route("GET", "/config", redirectTo(elsewhere.address() + "/config"));
        elsewhere.routeJson("/config", QJsonObject{{"version", "4.0"}});
        space.route("GET", "/moved", redirectTo("/config-here", 301));
        space.routeJson("/config-here", QJsonObject{{"version", "4.0"}});

        const gradio::HttpResult away = get(space.address() + "/config", withToken);
        QVERIFY2(away.replied, qPrintable(away.error));
        QCOMPARE(away.status, 200);
        QCOMPARE(space.requestsTo("/config").value(0).headers.value("authorization"),
                 QByteArray("Bearer hf_SECRET"));
        // QCOMPARE leaves the test when it fails, so the index 0 used next exists.
        QCOMPARE(elsewhere.requestsTo("/config").size(), 1);
        QVERIFY(!elsewhere.requestsTo("/config")[0].headers.contains("authorization"));

        // A redirect within the origin keeps the token.
        const gradio::HttpResult here = get(space.address() + "/moved", withToken);
        QCOMPARE(here.status, 200);
        QCOMPARE(space.requestsTo("/config-here").value(0).headers.value("authorization"),
                 QByteArray("Bearer hf_SECRET"));
    }

    void connectionFollowsRedirectWithoutToken() {
        // The whole connection: a Space whose configuration has moved to another server.
        TestServer space;
        TestServer elsewhere;
        space.route("GET", "/config", redirectTo(elsewhere.address() + "/config"));
        elsewhere.serveSpace(spaceConfig(), spaceInfo());
        gradio::ClientOptions options;
        options.hf_token = "hf_SECRET";
        await(gradio::client(space.address(), options));
        // Looks at whatever the second server received during the connection, not just the
        // redirected /config; a failure names the path that carried the header.
        for (const TestServer::Request& request : elsewhere.requests)
            QVERIFY2(!request.headers.contains("authorization"), request.path.constData());
    }

    // Each hop is valid and within one origin, so it takes the limit on the number of redirects to
    // end the loop.
    void redirectLoopEnds() {
        TestServer server;
        server.route("GET", "/a", redirectTo("/b"));
        server.route("GET", "/b", redirectTo("/a"));
        const gradio::HttpResult result = get(server.address() + "/a");
        QVERIFY(!result.replied);
        QCOMPARE(result.error, "Too many redirects from 127.0.0.1.");
    }

    void replyCutShortFails() {
        // Valid JSON, but two bytes of the hundred announced: not a reply to act on.
        TestServer server;
        TestServer::Response cut = TestServer::json(QJsonObject{});
        cut.body = "{}";
        cut.announcedLength = 100;
        server.route("GET", "/config", cut);
        const gradio::HttpResult result = get(server.address() + "/config");
        QVERIFY(!result.replied);
        // Qt may see the closed connection before it reads the status line.
        QVERIFY2(result.error == "The reply from 127.0.0.1 ended after 2 of its 100 bytes." ||
                     result.error ==
                         "The connection to 127.0.0.1 closed before the reply was complete.",
                 qPrintable(result.error));
        // The same cut reply seen through fetchConfig, which must throw: QFAIL is reached if await
        // returns normally. The cause has to be Unreachable, since the "{}" received would parse
        // as JSON, and the detail carries the HTTP layer's text on unchanged.
        try {
            await(gradio::fetchConfig(server.address(), {}));
            QFAIL("a configuration cut short was taken");
        } catch (const Failure& error) {
            QCOMPARE(error.cause(), Cause::Unreachable);
            QCOMPARE(error.detail(), result.error);
        }
    }

    void tricklingServerMeetsTheDeadline() {
        // A byte every 100 ms keeps the inactivity limit from ever firing.
        TestServer server;
        TestServer::Response slow = TestServer::json(QJsonObject{{"version", "4.0"}});
        slow.trickleMs = 100;
        server.route("GET", "/config", slow);
        server.route("POST", "/upload", slow);
        // The first value limits ordinary requests, the second uploads. The JSON has at least 17
        // bytes, so at 100 ms each it needs about 1.7 s and overruns both 0.6 s and 0.9 s.
        gradio::settings::setDeadlines(600ms, 900ms);
        QElapsedTimer clock;
        clock.start();
        const gradio::HttpResult result = get(server.address() + "/config");
        QVERIFY(!result.replied);
        QCOMPARE(result.error, "No complete answer from 127.0.0.1 within 0.6 s.");
        // The bound leaves slack for a busy machine yet stays under the 5 s request limit from
        // init, so that limit cannot be what ended the request.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));

        // A file has a deadline of its own.
        QCOMPARE(awaitFailure(gradio::upload_files(server.address(), {{"x", "text/plain", {}}}, {}))
                     .detail(),
                 "Connection errored out: No complete answer from 127.0.0.1 within 0.9 s.");
    }

    void oversizedRepliesFail_data() {
        QTest::addColumn<TestServer::Response>("reply");
        // The css value alone is as long as the cap, so the JSON around it pushes the body past
        // it.
        TestServer::Response large = TestServer::json(QJsonObject{
            {"version", "4.0"},
            {"css", QString(static_cast<qsizetype>(gradio::settings::metadataCap()), 'x')}});
        QTest::newRow("body beyond the cap") << large;
        TestServer::Response announced = TestServer::json(QJsonObject{});
        // The body is just "{}", so the size error can come only from the announced length,
        // 314,572,800 bytes, and not from counting what arrived.
        announced.announcedLength = 300 * 1024 * 1024;
        announced.trickleMs = 50;
        QTest::newRow("announced beyond the cap") << announced;
    }
    void oversizedRepliesFail() {
        QFETCH(TestServer::Response, reply);
        TestServer server;
        server.route("GET", "/config", reply);
        const gradio::HttpResult result = get(server.address() + "/config");
        QVERIFY(!result.replied);
        // Both rows must end in the same words, whether the excess was received or merely
        // announced.
        QCOMPARE(result.error, "The reply from 127.0.0.1 is larger than 8 MB.");
    }
};

// Runs the tests on a QCoreApplication, which gives await its event loop without needing a
// display. The moc include after it is required because the Q_OBJECT class is defined in a source
// file.
QTEST_GUILESS_MAIN(HttpTest)
#include "http_test.moc"
