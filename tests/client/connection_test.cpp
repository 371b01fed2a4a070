/*
 * Runs the Gradio client's connection code against local HTTP servers, from reading a reference
 * through the configuration, the API description and the hub's status polls to the failure a
 * caller sees. A connection test routes canned replies on a TestServer, points ZARNU_HUB at it
 * where the hub matters, connects, and compares the result with the requests the server recorded.
 * The environment, the request limit and the captured log outlast a single test, so a test that
 * shortens the limit puts it back to 2 s before its first check. The remaining tests call the
 * helper functions for versions, hashes, headers and type strings directly, without a connection.
 */
#include "client/api_description.h"
#include "client/settings.h"
#include "client/space_location.h"
#include "client/status_poll.h"
#include "client/version.h"
#include "tests/client/fixtures.h"
#include "tests/support/log_capture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <cmath>
#include <optional>

using namespace std::chrono_literals;

namespace {

// Hosts under this suffix count as hosted Spaces once it is in ZARNU_SPACES_DOMAIN:
// "owner-space.hf.test" yields the id "owner-space". The .test top-level domain is reserved, so
// such a host does not resolve on the public network, which hostedSpaceIsWatchedBySubdomain relies
// on.
constexpr auto domain = "hf.test";

// The error a connection fails with, with every status record it reported.
struct Outcome {
    // Empty when the connection succeeded; the tests use that as their sign of success.
    QString failure;
    // Set only together with a caught Failure, so an unset cause never equals an expected one.
    std::optional<Cause> cause;
    // In the order reported, so tests can compare the whole list and notice a record too many.
    QList<QJsonObject> records;
    // Stays null when connecting failed, so check `failure` before using it.
    std::shared_ptr<gradio::Client> handle;
};

// Waits for the connection to finish and turns a thrown Failure into fields, so that a test can
// check the message, the cause and the records side by side. An exception of another type is not
// caught here and reaches the test.
Outcome connectTo(const QString& reference, const QString& token = {}) {
    Outcome outcome;
    gradio::ClientOptions options;
    options.hf_token = token;
    options.status_callback = [&outcome](const QJsonObject& record) {
        outcome.records.append(record);
    };
    try {
        outcome.handle = await(gradio::client(reference, options));
    } catch (const Failure& error) {
        outcome.failure = error.detail();
        outcome.cause = error.cause();
    }
    return outcome;
}

// A hub whose Space "owner/space" lives on the same server.
void serveHubHost(TestServer& server, const QByteArray& id = "owner/space") {
    // The reply's host is the server's whole address. As the "hub host with a scheme" row of
    // resolution() shows, a scheme in the reply is honoured, so the client goes on to fetch
    // "/config" from this same server.
    server.routeJson("/api/spaces/" + id + "/host", QJsonObject{{"host", server.address()}});
}

// Answers with each response in turn, repeating the last one.
TestServer::Handler inTurn(QList<TestServer::Response> responses) {
    // The count lives behind a shared pointer so that copies of the handler advance one common
    // position, and so that the lambda, whose captures are const, can still change it.
    auto at = std::make_shared<int>(0);
    return [responses, at](const TestServer::Request&) {
        // With three responses, successive requests get indexes 0, 1, 2, 2, 2. The list must not
        // be empty, since the index would then be -1.
        return responses.at(std::min<qsizetype>((*at)++, responses.size() - 1));
    };
}

// The hub's status reply for a Space. The id matters as well as the stage: after a lookup by
// subdomain, the discussions check is made with the id found here.
TestServer::Response runtime(const QString& stage, const QString& id = "owner/space") {
    return TestServer::json(QJsonObject{{"id", id}, {"runtime", QJsonObject{{"stage", stage}}}});
}

// Reads the digits after the point of a base 36 fraction, to check fractionToBase36 by the way
// back: "i" is 18, and 18 / 36 = 0.5; "9" gives 9 / 36 = 0.25. The sum is kept in long double,
// which has spare bits on some platforms, and is rounded to double at the end.
double fromBase36(const QString& digits) {
    long double value = 0, scale = 1;
    for (const QChar c : digits) {
        // Divided before it is used, because the first digit already counts thirty-sixths.
        scale /= 36;
        value += scale * QString(c).toInt(nullptr, 36);
    }
    return static_cast<double>(value);
}

} // namespace

// Servers are locals of each test, so their request lists start empty for every data row and they
// are gone when it ends. A test must therefore set ZARNU_HUB itself before anything that may ask
// the hub; the value left by an earlier test names a server that no longer runs.
class ConnectionTest : public QObject {
    Q_OBJECT

    std::optional<LogCapture> m_log; // every diagnostic written while a test runs

private slots:
    // Qt Test calls this once before the first test. Clearing ZARNU_API_INFO keeps a value from
    // the surrounding shell from deciding where descriptions are fetched; apiDescriptionSources
    // sets it for its own connection and clears it again.
    void initTestCase() {
        qputenv("ZARNU_SPACES_DOMAIN", domain);
        qunsetenv("ZARNU_API_INFO");
        m_log.emplace(LogCapture::Kept::Everything);
        // The usual limit for the whole run. Tests with a server that stays silent lower it to 300
        // ms to fail sooner, and must restore this value.
        gradio::settings::setRequestLimit(2s);
    }
    void cleanupTestCase() { m_log.reset(); }
    // Runs before every test and every data row, so the lines a test looks at were written during
    // that row alone.
    void init() { m_log->clear(); }

    // Three kinds of reference are told apart: an id with a slash is looked up on the hub, an
    // address under the Spaces domain gives its subdomain as the id, and another address is a
    // plain server without an id. Only the first kind sends a request.
    void resolution_data() {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("hubHost"); // the hub's "host" reply; empty: no hub lookup
        QTest::addColumn<QString>("ws");
        QTest::addColumn<QString>("http");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("spaceId"); // empty: no Space id
        // The blanks and the line break must be gone both from the lookup path and from the
        // resulting id.
        QTest::newRow("hub id, trimmed") << "  owner/space \n"
                                         << "owner-space.hf.test"
                                         << "wss"
                                         << "https:"
                                         << "owner-space.hf.test"
                                         << "owner/space";
        // A scheme in the hub's reply decides both protocols: http leads to ws, where the row
        // above, with a bare host, gets https and wss.
        QTest::newRow("hub host with a scheme") << "owner/space"
                                                << "http://127.0.0.1:7860"
                                                << "ws"
                                                << "http:"
                                                << "127.0.0.1:7860"
                                                << "owner/space";
        QTest::newRow("hosted address with a slash") << "https://owner-space.hf.test/"
                                                     << ""
                                                     << "wss"
                                                     << "https:"
                                                     << "owner-space.hf.test"
                                                     << "owner-space";
        // For a hosted Space the web socket stays wss even when the address says http. A plain
        // server differs: in the "other server over http" row, http brings ws with it.
        QTest::newRow("hosted address over http") << "http://owner-space.hf.test"
                                                  << ""
                                                  << "wss"
                                                  << "http:"
                                                  << "owner-space.hf.test"
                                                  << "owner-space";
        QTest::newRow("bare hosted host") << "owner-space.hf.test"
                                          << ""
                                          << "wss"
                                          << "https:"
                                          << "owner-space.hf.test"
                                          << "owner-space";
        // The slash alone changes the meaning: without it the same text is a hosted host. The
        // slash stays in the id, so the lookup path becomes
        // "/api/spaces/owner-space.hf.test//host" with two slashes in a row.
        QTest::newRow("bare hosted host with a slash is a hub id") << "owner-space.hf.test/"
                                                                   << "owner-space.hf.test"
                                                                   << "wss"
                                                                   << "https:"
                                                                   << "owner-space.hf.test"
                                                                   << "owner-space.hf.test/";
        QTest::newRow("other server over http") << "http://127.0.0.1:7860/"
                                                << ""
                                                << "ws"
                                                << "http:"
                                                << "127.0.0.1:7860"
                                                << "";
        // Port 443 is the default for https and drops out of the host, and so does the path
        // "/app". The row above keeps 7860, which is no scheme's default.
        QTest::newRow("other server, default port") << "https://example.org:443/app"
                                                    << ""
                                                    << "wss"
                                                    << "https:"
                                                    << "example.org"
                                                    << "";
        QTest::newRow("bare host of another server") << "example.org"
                                                     << ""
                                                     << "wss"
                                                     << "https:"
                                                     << "example.org"
                                                     << "";
    }
    void resolution() {
        QFETCH(QString, reference);
        QFETCH(QString, hubHost);
        QFETCH(QString, ws);
        QFETCH(QString, http);
        QFETCH(QString, host);
        QFETCH(QString, spaceId);
        TestServer hub;
        qputenv("ZARNU_HUB", hub.address().toUtf8());
        // The route is set up for every row, also for those that must not use it; the count of
        // requests below is what shows whether a lookup took place.
        const QByteArray lookup = "/api/spaces/" + reference.trimmed().toUtf8() + "/host";
        hub.routeJson(lookup, QJsonObject{{"host", hubHost}});

        const gradio::SpaceLocation location =
            await(gradio::resolveReference(reference, "hf_token"));
        QCOMPARE(location.ws_protocol, ws);
        QCOMPARE(location.http_protocol, http);
        QCOMPARE(location.host, host);
        QCOMPARE(location.space_known, !spaceId.isEmpty());
        QCOMPARE(location.space_id, spaceId);
        // A failed QCOMPARE leaves the test function at once, so the accesses to requests[0] below
        // are reached only when there is a request to look at.
        QCOMPARE(hub.requests.size(), hubHost.isEmpty() ? 0 : 1);
        if (!hubHost.isEmpty()) {
            QCOMPARE(hub.requests[0].path, lookup);
            QCOMPARE(hub.requests[0].headers.value("authorization"), "Bearer hf_token");
        }
    }

    // The first four rows let the hub's host lookup go wrong; the last two fail on the reference
    // itself, so their hub reply is only a filler.
    void resolutionFailures_data() {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<TestServer::Response>("hubReply");
        QTest::addColumn<QString>("failure"); // the start of the message
        const QString metadata = "Space metadata could not be loaded.";
        QTest::newRow("hub says 404")
            << "owner/space" << TestServer::json(QJsonObject{{"error", "no"}}, 404) << metadata;
        QTest::newRow("hub reply not JSON") << "owner/space" << TestServer::Response{200, "<html>"}
                                            << metadata + "The reply is not JSON";
        QTest::newRow("hub reply without host") << "owner/space" << TestServer::json(QJsonObject{})
                                                << metadata + "The reply names no host.";
        // The last field makes the server accept the request and never answer. The "0.3 s" in the
        // message is the 300 ms limit that the test sets, so the two must be changed together.
        QTest::newRow("hub silent") << "owner/space" << TestServer::Response{200, {}, {}, true}
                                    << metadata + "No answer from 127.0.0.1 within 0.3 s.";
        // This wording comes from QUrl's own parser. Only the start is compared, which leaves the
        // rest of Qt's sentence free.
        QTest::newRow("address that does not parse")
            << "http://[::1" << TestServer::Response{} << "Expected ']' to match '['";
        // Found by fuzzing: an empty reference went on to fetch "https:///config".
        QTest::newRow("empty reference")
            << "  " << TestServer::Response{} << "No Space or server address was given.";
    }
    void resolutionFailures() {
        QFETCH(QString, reference);
        QFETCH(TestServer::Response, hubReply);
        QFETCH(QString, failure);
        TestServer hub;
        qputenv("ZARNU_HUB", hub.address().toUtf8());
        hub.route("GET", "/api/spaces/owner/space/host", hubReply);
        gradio::settings::setRequestLimit(300ms);
        const Outcome outcome = connectTo(reference);
        // Restored before the first check, because a check that fails returns from the function
        // and would leave the later tests with a limit of 300 ms.
        gradio::settings::setRequestLimit(2s);
        QVERIFY2(outcome.failure.startsWith(failure), qPrintable(outcome.failure));
        // The other hub messages begin with the same sentence, so a prefix match could not tell a
        // 404 from, say, a reply that is not JSON. This row needs the message to end there.
        if (failure == "Space metadata could not be loaded.")
            QCOMPARE(outcome.failure, failure);
        // Status records describe a Space that has been located; when the reference cannot be
        // resolved, the caller gets the failure alone.
        QVERIFY(outcome.records.isEmpty());
    }

    void sessionHash() {
        // JavaScript's own digits for a few fractions; many random ones read back exactly.
        QCOMPARE(gradio::fractionToBase36(0.5), "i");
        QCOMPARE(gradio::fractionToBase36(0.25), "9");
        // 1.0 / 36 has no exact binary form, yet the digits must end after "1": they stop once
        // they identify the number and do not spell out its rounding error.
        QCOMPARE(gradio::fractionToBase36(1.0 / 36), "1");
        QSet<QString> seen;
        for (int i = 0; i < 2000; ++i) {
            const double fraction = QRandomGenerator::global()->generateDouble();
            const QString digits = gradio::fractionToBase36(fraction);
            QVERIFY(!digits.isEmpty());
            for (const QChar c : digits)
                QVERIFY((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'));
            QCOMPARE(fromBase36(digits), fraction);
            // A final zero would add nothing to the value, and JavaScript's toString does not
            // write one either.
            QVERIFY2(!digits.endsWith('0'), qPrintable(digits));
            seen.insert(gradio::makeSessionHash());
        }
        // A set drops duplicates, so a single repeated hash among the 2000 would leave 1999 here.
        QCOMPARE(seen.size(), 2000);
    }

    // Parts are compared as numbers, so 3.9.1 is below 3.30 because 9 < 30, although as text it
    // would sort after it. When all the shared parts are equal, the version with more parts is the
    // greater: 3.6.0 is above 3.6.
    void versionComparison_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("3.5.1 < 3.6") << "3.5.1"
                                     << "3.6" << -1;
        QTest::newRow("3.6.0 not < 3.6") << "3.6.0"
                                         << "3.6" << 1;
        QTest::newRow("3.6 = 3.6") << "3.6"
                                   << "3.6" << 0;
        QTest::newRow("3.9.1 < 3.30") << "3.9.1"
                                      << "3.30" << -1;
        QTest::newRow("3.50.2 > 3.30") << "3.50.2"
                                       << "3.30" << 1;
        QTest::newRow("3.50.2 > 3.6") << "3.50.2"
                                      << "3.6" << 1;
        // The pre-release mark outweighs the count of parts. 3.30.0-beta.1 has more parts than
        // 3.30 and would otherwise be the greater, as 3.6.0 is next to 3.6.
        QTest::newRow("3.30.0-beta.1 < 3.30") << "3.30.0-beta.1"
                                              << "3.30" << -1;
        QTest::newRow("3.30.0-beta.1 < 3.30.0") << "3.30.0-beta.1"
                                                << "3.30.0" << -1;
        QTest::newRow("3.30.10 > 3.30.9") << "3.30.10"
                                          << "3.30.9" << 1;
        QTest::newRow("4.0 > 3.99") << "4.0"
                                    << "3.99" << 1;
        // An empty version stands for 2.0.0, which puts it below 3.30. This fits
        // apiDescriptionSources, where a configuration without a version is treated like an old
        // one and goes to the description service.
        QTest::newRow("missing = 2.0.0") << ""
                                         << "2.0.0" << 0;
        QTest::newRow("missing < 3.30") << ""
                                        << "3.30" << -1;
    }
    void versionComparison() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(gradio::compareVersions(a, b), expected);
        // Swapping the arguments must only flip the sign; this catches a rule applied to one side
        // alone, such as the one for pre-releases or for an empty version.
        QCOMPARE(gradio::compareVersions(b, a), -expected);
    }

    // Discussions count as disabled only when the header holds both words, "discussion" or
    // "discussions" and "disabled", in either order and each as a whole word. Everything else,
    // including a missing header, leaves them enabled.
    void discussionsHeader_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no header") << "" << false << true;
        QTest::newRow("Discussions are disabled")
            << "Discussions are disabled for this repo" << true << false;
        QTest::newRow("discussion disabled") << "discussion disabled" << true << false;
        QTest::newRow("Disabled Discussion") << "Disabled: Discussion" << true << false;
        QTest::newRow("disabled alone") << "This repo is disabled" << true << true;
        QTest::newRow("discussions alone") << "Discussions are closed" << true << true;
        QTest::newRow("not whole words") << "discussionsdisabled" << true << true;
        QTest::newRow("inside other words") << "nodiscussions undisabled" << true << true;
        // Only the first letter of each word may be in either case, as the "Disabled Discussion"
        // row shows; words written wholly in capitals do not match.
        QTest::newRow("capitals inside") << "DISCUSSIONS are DISABLED" << true << true;
        // `present` separates an empty header from none at all; both give the same answer.
        QTest::newRow("empty header") << "" << true << true;
    }
    void discussionsHeader() {
        QFETCH(QString, header);
        QFETCH(bool, present);
        QFETCH(bool, enabled);
        QCOMPARE(gradio::discussionsEnabledByHeader(header, present), enabled);
    }

    void discussionsRequest() {
        TestServer hub;
        qputenv("ZARNU_HUB", hub.address().toUtf8());
        TestServer::Response disabled;
        disabled.headers.append(qMakePair(QByteArray("X-Error-Message"),
                                          QByteArray("Discussions are disabled for this repo")));
        // All three routes are for HEAD, so a client that asked with GET would not reach them; the
        // recorded method is checked as well below.
        hub.route("HEAD", "/api/spaces/owner/closed/discussions", disabled);
        hub.route("HEAD", "/api/spaces/owner/open/discussions", TestServer::Response{});
        // The hub's answer to HEAD announces the length of a body it does not send.
        hub.route("HEAD", "/api/spaces/owner/announced/discussions",
                  TestServer::Response{200, QByteArray(64, 'x')});
        QCOMPARE(await(gradio::checkDiscussions("owner/closed")), false);
        QCOMPARE(await(gradio::checkDiscussions("owner/open")), true);
        // The answer has to be taken from the headers alone. Waiting for the 64 announced bytes
        // would run into the request limit, and a failed request would give false instead of true.
        QCOMPARE(await(gradio::checkDiscussions("owner/announced")), true);
        QCOMPARE(hub.requests.value(0).method, "HEAD");
        // A failed request means disabled.
        qputenv("ZARNU_HUB", "http://127.0.0.1:1");
        // The same Space gave true a few lines above, so the false here comes from the failed
        // request and not from anything the hub said about it.
        QCOMPARE(await(gradio::checkDiscussions("owner/open")), false);
    }

    // Each row gives the type shown for an endpoint's input, the type shown for its output, and
    // the description. The two types differ where files are involved: the caller may pass a Blob,
    // a File or a Buffer but gets back a string or a file record.
    void typeStrings_data() {
        QTest::addColumn<QString>("schemaType");
        QTest::addColumn<QString>("component");
        QTest::addColumn<QString>("serializer");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("returned");
        QTest::addColumn<QString>("description");
        const QString file = "{ name: string; data: string; size?: number; is_file?: boolean; "
                             "orig_name?: string}";
        QTest::newRow("string") << "string"
                                << "Textbox"
                                << "StringSerializable"
                                << "string"
                                << "string"
                                << "own text";
        QTest::newRow("boolean") << "boolean"
                                 << "Checkbox"
                                 << ""
                                 << "boolean"
                                 << "boolean"
                                 << "own text";
        QTest::newRow("number") << "number"
                                << "Slider"
                                << ""
                                << "number"
                                << "number"
                                << "own text";
        QTest::newRow("JSON") << "object"
                              << "JSON"
                              << "JSONSerializable"
                              << "any"
                              << "any"
                              << "own text";
        // A StringSerializable component does not give "string" by itself: without a schema type
        // of string, both directions are "any".
        QTest::newRow("string serializer") << ""
                                           << "Dropdown"
                                           << "StringSerializable"
                                           << "any"
                                           << "any"
                                           << "own text";
        QTest::newRow("list of strings") << "array"
                                         << "CheckboxGroup"
                                         << "ListStringSerializable"
                                         << "string[]"
                                         << "string[]"
                                         << "array of strings";
        QTest::newRow("image") << "object"
                               << "Image"
                               << "ImgSerializable"
                               << "Blob | File | Buffer"
                               << "string"
                               << "own text";
        // The component decides the types, so an Image returns "string" and not the file record
        // that Audio returns with this same serializer. The description follows the serializer,
        // which is why it speaks of files here.
        QTest::newRow("image with a file serializer") << "object"
                                                      << "Image"
                                                      << "FileSerializable"
                                                      << "Blob | File | Buffer"
                                                      << "string"
                                                      << "array of files or single file";
        // The schema type "array" makes the difference from the "file" row below: both types get
        // "[]", and the input type needs brackets around its alternatives first.
        QTest::newRow("files") << "array"
                               << "File"
                               << "FileSerializable"
                               << "(Blob | File | Buffer)[]" << file + "[]"
                               << "array of files or single file";
        QTest::newRow("file") << "object"
                              << "Audio"
                              << "FileSerializable"
                              << "Blob | File | Buffer" << file << "array of files or single file";
        QTest::newRow("gallery") << "array"
                                 << "Gallery"
                                 << "GallerySerializable"
                                 << "[(Blob | File | Buffer), (string | null)][]"
                                 << "[" + file + ", (string | null))][]"
                                 << "array of [file, label] tuples";
        // A combination that no rule covers gives an empty string, not "any", while the schema's
        // own description is still used.
        QTest::newRow("unknown") << "object"
                                 << "Plot"
                                 << "Other"
                                 << ""
                                 << ""
                                 << "own text";
    }
    void typeStrings() {
        QFETCH(QString, schemaType);
        QFETCH(QString, component);
        QFETCH(QString, serializer);
        QFETCH(QString, parameter);
        QFETCH(QString, returned);
        QFETCH(QString, description);
        const QJsonObject schema{{"type", schemaType}, {"description", "own text"}};
        // The last argument picks the direction: true for a parameter, false for a returned value.
        QCOMPARE(gradio::typeString(schema, component, serializer, true), parameter);
        QCOMPARE(gradio::typeString(schema, component, serializer, false), returned);
        // The schema always carries "own text" here, so another result shows that the serializer's
        // fixed description replaced it.
        QCOMPARE(gradio::descriptionText(schema, serializer), description);
    }

    // The named endpoints check both ways of finding a dependency. The configuration's
    // dependencies are, in order, run, echo and stream: "/stream" is found by name at index 2,
    // while the unnamed keys "0" and "1" are indexes themselves.
    void apiTransform() {
        QJsonObject config = spaceConfig();
        const QJsonObject predict{
            {"parameters", QJsonArray{item("Audio", "FileSerializable", "object")}},
            {"returns", QJsonArray{item("Textbox", "StringSerializable")}}};
        const QJsonObject raw{
            {"api", QJsonObject{{"named_endpoints",
                                 QJsonObject{{"/predict", predict}, {"/stream", predict}}},
                                {"unnamed_endpoints", QJsonObject{{"1", predict}}}}}};
        const QJsonObject api = gradio::transformApiDescription(raw, config);
        const QJsonArray dependencies = config.value("dependencies").toArray();
        const QJsonObject named = api.value("named_endpoints").toObject();
        const QJsonObject unnamed = api.value("unnamed_endpoints").toObject();
        // "/predict" also becomes unnamed entry 0, transformed like the named one.
        const QJsonObject alias = unnamed.value("0").toObject();
        QCOMPARE(alias.value("parameters"), named.value("/predict").toObject().value("parameters"));
        QCOMPARE(alias.value("returns"), named.value("/predict").toObject().value("returns"));
        QCOMPARE(alias.value("type"), dependencies[0].toObject().value("types"));
        const QJsonObject parameter =
            named.value("/predict").toObject().value("parameters").toArray().at(0).toObject();
        const QJsonObject expected{{"label", "Audio"},
                                   {"component", "Audio"},
                                   {"type", "Blob | File | Buffer"},
                                   {"description", "array of files or single file"}};
        // The whole object is compared, so a further key carried over from the raw description
        // would fail the test too.
        QCOMPARE(parameter, expected);
        // The endpoint's "type" is its dependency's types record: by index, or by name.
        QCOMPARE(unnamed.value("1").toObject().value("type"),
                 dependencies[1].toObject().value("types"));
        QCOMPARE(named.value("/stream").toObject().value("type"),
                 dependencies[2].toObject().value("types"));
    }

    // Follows a Space from sleep to a working handle: the first "/config" fails with 503, the hub
    // is polled and reports SLEEPING, BUILDING and RUNNING in turn, and the last of these leads to
    // a second "/config" that succeeds.
    void sleepingSpaceWakesUp() {
        TestServer server;
        qputenv("ZARNU_HUB", server.address().toUtf8());
        serveHubHost(server);
        server.serveSpace(spaceConfig(), spaceInfo());
        // Must come after serveSpace, which sets up a "/config" of its own; this route takes its
        // place.
        server.route("GET", "/config",
                     inTurn({TestServer::json(QJsonObject{{"error", "asleep"}}, 503),
                             TestServer::json(spaceConfig())}));
        server.route("GET", "/api/spaces/owner/space",
                     inTurn({runtime("SLEEPING"), runtime("BUILDING"), runtime("RUNNING")}));
        QList<qint64> times;
        QElapsedTimer clock;
        clock.start();
        gradio::ClientOptions options;
        QList<QJsonObject> records;
        options.status_callback = [&](const QJsonObject& record) {
            records.append(record);
            times.append(clock.elapsed());
        };
        const auto handle = await(gradio::client("owner/space", options));

        QCOMPARE(records.size(), 3);
        const QJsonObject sleeping{{"status", "sleeping"},
                                   {"load_status", "pending"},
                                   {"message", "Space is asleep. Waking it up..."},
                                   {"detail", "SLEEPING"}};
        const QJsonObject building{{"status", "building"},
                                   {"load_status", "pending"},
                                   {"message", "Space is building..."},
                                   {"detail", "BUILDING"}};
        const QJsonObject running{{"status", "running"},
                                  {"load_status", "complete"},
                                  {"message", ""},
                                  {"detail", "RUNNING"}};
        QCOMPARE(records, QList<QJsonObject>({sleeping, building, running}));
        // Polls are at least a second apart. Only the lower bound is checked, since a busy machine
        // may stretch the pause.
        QVERIFY2(times[1] - times[0] >= 1000, qPrintable(QString::number(times[1] - times[0])));
        QVERIFY2(times[2] - times[1] >= 1000, qPrintable(QString::number(times[2] - times[1])));
        // One request before the polling and one after RUNNING; the configuration is not tried
        // again at each poll.
        QCOMPARE(server.requestsTo("/config").size(), 2);
        for (const auto& poll : server.requestsTo("/api/spaces/owner/space"))
            QVERIFY(!poll.headers.contains("authorization"));
        // The root in the handle's configuration is the address the client actually reached, here
        // the one from the hub's host reply.
        QCOMPARE(handle->config().value("root").toString(), server.address());
        QVERIFY(handle->api_info().has_value());
    }

    void wakingGivesUpAtItsLimit() {
        TestServer server;
        qputenv("ZARNU_HUB", server.address().toUtf8());
        serveHubHost(server);
        server.routeJson("/config", QJsonObject{{"error", "asleep"}}, 503);
        server.route("GET", "/api/spaces/owner/space", runtime("SLEEPING"));
        gradio::ClientOptions options;
        // Lies between the second and the third poll: those at 0 s and 1 s fit in, the one due at
        // 2 s does not. A value close to a whole second would make the count below depend on
        // timing.
        options.wake_limit = 1500ms;
        QList<QJsonObject> records;
        options.status_callback = [&](const QJsonObject& record) { records.append(record); };
        QString failure;
        try {
            await(gradio::client("owner/space", options));
        } catch (const Failure& error) {
            QCOMPARE(error.cause(), Cause::WakeTimeout);
            failure = error.detail();
        }
        // Also covers a connection that does not fail at all: `failure` would then still be empty.
        QCOMPARE(failure, "The space did not wake up within 1.5 s.");
        // The final record keeps the last stage seen as its detail, so a caller can tell what the
        // Space was doing when time ran out.
        QCOMPARE(records.last(), (QJsonObject{{"status", "error"},
                                              {"load_status", "error"},
                                              {"message", failure},
                                              {"detail", "SLEEPING"}}));
        // Polled once a second while the limit allowed (at 0 s and 1 s), and not after it.
        QCOMPARE(server.requestsTo("/api/spaces/owner/space").size(), 2);
        QCOMPARE(records.first().value("status").toString(), "sleeping");
    }

    // Stages and replies that end the polling at the first answer. When the stage is known, the
    // record also says whether discussions are enabled; when the status could not be read, that
    // key is absent.
    void statusPollEnds_data() {
        QTest::addColumn<TestServer::Response>("status");
        QTest::addColumn<QByteArray>("discussionsHeader"); // empty: none
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<Cause>("cause");
        const QString paused = "This space has been paused by the author. If you would like to "
                               "try this demo, consider duplicating the space.";
        QTest::newRow("paused, discussions disabled")
            << runtime("PAUSED") << QByteArray("Discussions are disabled")
            << QJsonObject{{"status", "paused"},
                           {"load_status", "error"},
                           {"message", paused},
                           {"detail", "PAUSED"},
                           {"discussions_enabled", false}}
            << Cause::Paused;
        QTest::newRow("paused, discussions open") << runtime("PAUSED") << QByteArray()
                                                  << QJsonObject{{"status", "paused"},
                                                                 {"load_status", "error"},
                                                                 {"message", paused},
                                                                 {"detail", "PAUSED"},
                                                                 {"discussions_enabled", true}}
                                                  << Cause::Paused;
        // Stands for every stage without a record of its own: it becomes "space_error", with the
        // stage kept in the detail.
        QTest::newRow("other stage")
            << runtime("RUNTIME_ERROR") << QByteArray()
            << QJsonObject{{"status", "space_error"},
                           {"load_status", "error"},
                           {"message", "This space is experiencing an issue."},
                           {"detail", "RUNTIME_ERROR"},
                           {"discussions_enabled", true}}
            << Cause::Broken;
        const QJsonObject unknown{{"status", "error"},
                                  {"load_status", "error"},
                                  {"message", "Could not get space status"},
                                  {"detail", "NOT_FOUND"}};
        QTest::newRow("status 500") << TestServer::json(QJsonObject{}, 500) << QByteArray()
                                    << unknown << Cause::Unreachable;
        QTest::newRow("status not JSON")
            << TestServer::Response{200, "nope"} << QByteArray() << unknown << Cause::Unreachable;
        // The reply is valid JSON but has no runtime stage. It gets a message of its own, while
        // the detail and the cause are the same as for a request that failed.
        QTest::newRow("no stage") << TestServer::json(QJsonObject{{"id", "owner/space"}})
                                  << QByteArray()
                                  << QJsonObject{{"status", "error"},
                                                 {"load_status", "error"},
                                                 {"message", "The hub's status of this space "
                                                             "could not be read."},
                                                 {"detail", "NOT_FOUND"}}
                                  << Cause::Unreachable;
    }
    void statusPollEnds() {
        QFETCH(TestServer::Response, status);
        QFETCH(QByteArray, discussionsHeader);
        QFETCH(QJsonObject, record);
        QFETCH(Cause, cause);
        TestServer server;
        qputenv("ZARNU_HUB", server.address().toUtf8());
        serveHubHost(server);
        server.routeJson("/config", QJsonObject{{"error", "gone"}}, 404);
        server.route("GET", "/api/spaces/owner/space", status);
        TestServer::Response discussions;
        if (!discussionsHeader.isEmpty())
            discussions.headers.append(qMakePair(QByteArray("x-error-message"), discussionsHeader));
        // The header name is in small letters here and has capitals in discussionsRequest; HTTP
        // header names do not depend on case, and both must be recognised.
        server.route("HEAD", "/api/spaces/owner/space/discussions", discussions);

        const Outcome outcome = connectTo("owner/space");
        // Exactly one record: the first answer is final, and no "pending" record comes before it.
        QCOMPARE(outcome.records, QList<QJsonObject>{record});
        // The connection attempt is over: client fails with the record's message.
        QCOMPARE(outcome.failure, record.value("message").toString());
        QCOMPARE(outcome.cause, cause);
        // Without a RUNNING stage there is no second attempt at the configuration.
        QCOMPARE(server.requestsTo("/config").size(), 1);
    }

    void hostedSpaceIsWatchedBySubdomain() {
        // The hosted address cannot be reached here, so the configuration fails and the hub is
        // asked about the subdomain; the discussions check uses the id the hub answers with.
        TestServer hub;
        // Only the hub is served. A subdomain does not say where the owner ends, since both owner
        // and name may hold hyphens, so the id with its slash has to come from the hub's reply.
        qputenv("ZARNU_HUB", hub.address().toUtf8());
        hub.route("GET", "/api/spaces/by-subdomain/owner-space", runtime("PAUSED", "owner/space"));
        hub.route("HEAD", "/api/spaces/owner/space/discussions", TestServer::Response{});
        const Outcome outcome = connectTo("https://owner-space.hf.test/");
        QCOMPARE(outcome.records.size(), 1);
        QCOMPARE(outcome.records[0].value("status").toString(), "paused");
        QCOMPARE(outcome.records[0].value("discussions_enabled").toBool(), true);
        QVERIFY(outcome.failure.startsWith("This space has been paused"));
    }

    // An error status, a body that is not JSON and silence must all look the same to the caller:
    // one "Could not load this space." record and the same text as the failure.
    void serverWithoutSpaceId_data() {
        QTest::addColumn<TestServer::Response>("config");
        QTest::newRow("404") << TestServer::json(QJsonObject{{"detail", "Not Found"}}, 404);
        QTest::newRow("not JSON") << TestServer::Response{200, "<html>"};
        QTest::newRow("silent") << TestServer::Response{200, {}, {}, true};
    }
    void serverWithoutSpaceId() {
        QFETCH(TestServer::Response, config);
        TestServer server;
        // The hub is the same server, so a hub request made by mistake would be counted below and
        // not go unnoticed.
        qputenv("ZARNU_HUB", server.address().toUtf8());
        server.route("GET", "/config", config);
        gradio::settings::setRequestLimit(300ms);
        QElapsedTimer clock;
        clock.start();
        const Outcome outcome = connectTo(server.address());
        gradio::settings::setRequestLimit(2s);
        // Far above the limit of 300 ms, to allow for a slow machine, but enough to catch a
        // connection that keeps waiting for the silent server.
        QVERIFY(clock.elapsed() < 5000);
        const QJsonObject couldNotLoad{{"status", "error"},
                                       {"message", "Could not load this space."},
                                       {"load_status", "error"},
                                       {"detail", "NOT_FOUND"}};
        QCOMPARE(outcome.records, QList<QJsonObject>{couldNotLoad});
        QCOMPARE(outcome.failure, "Could not load this space.");
        QCOMPARE(server.requests.size(), 1); // no hub request without a Space id
    }

    void configRecord() {
        TestServer server;
        QJsonObject config = spaceConfig();
        // A null path must come out as an empty string.
        config.insert("path", QJsonValue());
        // A root that does not match the server: the client has to replace it with the address it
        // connected to, or later requests would go elsewhere.
        config.insert("root", "http://elsewhere");
        server.serveSpace(config, spaceInfo());
        // Blanks and the final slash are stripped, so that the root checked below equals the bare
        // address.
        const Outcome outcome = connectTo("  " + server.address() + "/ ");
        QVERIFY2(outcome.failure.isEmpty(), qPrintable(outcome.failure));
        QCOMPARE(outcome.handle->config().value("path").toString(), "");
        QCOMPARE(outcome.handle->config().value("root").toString(), server.address());
        // Names are stored without a leading slash and lead to the dependency's index, though
        // callers write "/run".
        QCOMPARE(outcome.handle->endpoints(),
                 (QMap<QString, int>{{"run", 0}, {"echo", 1}, {"stream", 2}}));
        QVERIFY(outcome.records.isEmpty());
        QVERIFY(!server.requestsTo("/config")[0].headers.contains("authorization"));
    }

    // A missing JWT does not stop the connection: the job still runs, and the queue is simply
    // joined without "__sign".
    void tokenAndJwt_data() {
        QTest::addColumn<TestServer::Response>("jwtReply");
        QTest::addColumn<QString>("sign"); // the queue's "__sign", empty when none
        QTest::newRow("JWT") << TestServer::json(QJsonObject{{"token", "jwt-xyz"}}) << "jwt-xyz";
        QTest::newRow("JWT request fails") << TestServer::Response{500, "no"} << "";
        QTest::newRow("JWT reply without token") << TestServer::json(QJsonObject{}) << "";
    }
    void tokenAndJwt() {
        QFETCH(TestServer::Response, jwtReply);
        QFETCH(QString, sign);
        const QString token = "hf_SECRETTOKEN";
        TestServer server;
        qputenv("ZARNU_HUB", server.address().toUtf8());
        serveHubHost(server);
        server.serveSpace(spaceConfig(), spaceInfo());
        server.route("GET", "/api/spaces/owner/space/jwt", jwtReply);
        // The server's side of one job on the queue socket: it asks for the data, waits for one
        // message from the client, then reports success. Without the wait, completion could be
        // sent before the client had answered.
        server.setQueueScript(
            {TestServer::send(QJsonObject{{"msg", "send_data"}}), TestServer::expect(),
             TestServer::send(QJsonObject{{"msg", "process_completed"},
                                          {"success", true},
                                          {"output", QJsonObject{{"data", QJsonArray{"ok"}}}}})});
        const Outcome outcome = connectTo("owner/space", token);
        QVERIFY2(outcome.failure.isEmpty(), qPrintable(outcome.failure));
        // The WAV file is there to make the client upload something; without it there would be no
        // "/upload" request to check for the token.
        await(outcome.handle->predict("/run", {"x", QVariant::fromValue(wavFile())}));

        const QByteArray bearer = "Bearer " + token.toUtf8();
        // value(0) gives an empty request for a path that was never asked, so a missing request
        // fails the comparison instead of reading past the end of the list.
        for (const QByteArray path : {"/api/spaces/owner/space/host", "/api/spaces/owner/space/jwt",
                                      "/config", "/info", "/upload"})
            QCOMPARE(server.requestsTo(path).value(0).headers.value("authorization"), bearer);
        const QByteArray target = server.sockets.value(0).target;
        QCOMPARE(target.contains("__sign="), !sign.isEmpty());
        // Checks the end of the target, so nothing may follow the sign.
        if (!sign.isEmpty())
            QVERIFY(target.endsWith("/queue/join?__sign=" + sign.toUtf8()));
        if (sign.isEmpty())
            QVERIFY(!m_log->lines().isEmpty()); // the failed JWT is logged as an error
        for (const QString& line : m_log->lines())
            QVERIFY2(!line.contains(token), qPrintable(line));
    }

    // The JWT, the configuration and the status are all refused with 401, so each step that
    // carries the token also has a failure to report. The message at the end is that of the last
    // step, the status poll.
    void tokenStaysOutOfLogsOnFailures() {
        const QString token = "hf_SECRETTOKEN";
        TestServer server;
        qputenv("ZARNU_HUB", server.address().toUtf8());
        serveHubHost(server);
        server.route("GET", "/api/spaces/owner/space/jwt", TestServer::Response{401, "denied"});
        server.routeJson("/config", QJsonObject{}, 401);
        server.route("GET", "/api/spaces/owner/space", TestServer::Response{401, "denied"});
        const Outcome outcome = connectTo("owner/space", token);
        QCOMPARE(outcome.failure, "Could not get space status");
        // Makes sure that the loop below has something to look at; with an empty log it would pass
        // without checking anything.
        QVERIFY(m_log->lines().size() >= 2);
        for (const QString& line : m_log->lines())
            QVERIFY2(!line.contains(token), qPrintable(line));
    }

    // The version decides who describes the API: 3.30 is asked directly at "/info", while 3.9.1
    // and a missing version go to the description service. When sign-in is required, neither is
    // asked and the handle has no description.
    void apiDescriptionSources_data() {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<bool>("service"); // the description comes from the description service
        QTest::addColumn<bool>("described");
        QJsonObject auth = spaceConfig();
        auth.insert("auth_required", true);
        QTest::newRow("3.30 asks /info") << spaceConfig("3.30") << false << true;
        QTest::newRow("3.9.1 asks the service") << spaceConfig("3.9.1") << true << true;
        QTest::newRow("no version asks the service") << spaceConfig("") << true << true;
        QTest::newRow("auth required asks nothing") << auth << false << false;
    }
    void apiDescriptionSources() {
        QFETCH(QJsonObject, config);
        QFETCH(bool, service);
        QFETCH(bool, described);
        TestServer space, describer;
        space.serveSpace(config, spaceInfo());
        // The service wraps the description in an "api" key, whereas "/info" returns it bare; both
        // must end up in the same form in the handle.
        describer.route("POST", "/api", TestServer::json(QJsonObject{{"api", spaceInfo()}}));
        qputenv("ZARNU_API_INFO", describer.address().toUtf8());
        const Outcome outcome = connectTo(space.address(), "hf_tok");
        // Cleared before the first check, since a failing check returns at once and later tests
        // would be sent to a server that is gone.
        qunsetenv("ZARNU_API_INFO");
        QVERIFY2(outcome.failure.isEmpty(), qPrintable(outcome.failure));
        QCOMPARE(outcome.handle->api_info().has_value(), described);
        // Together with the next line this shows that exactly one source is asked, or none when
        // sign-in is required.
        QCOMPARE(space.requestsTo("/info").size(), described && !service ? 1 : 0);
        QCOMPARE(describer.requests.size(), service ? 1 : 0);
        const TestServer::Request request =
            service ? describer.requests.value(0) : space.requestsTo("/info").value(0);
        if (described) {
            QCOMPARE(request.headers.value("content-type"), "application/json");
            QCOMPARE(request.headers.value("authorization"), "Bearer hf_tok");
            QVERIFY(
                outcome.handle->api_info()->value("named_endpoints").toObject().contains("/run"));
        }
        if (service) {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            QCOMPARE(body.value("serialize"), QJsonValue(false));
            // The configuration travels as a string of JSON inside the JSON body, so it has to be
            // parsed a second time below.
            QVERIFY(body.value("config").isString());
            const QJsonObject sent =
                QJsonDocument::fromJson(body.value("config").toString().toUtf8()).object();
            // The configuration sent is the client's completed one, with the root filled in, and
            // not the bare reply of "/config".
            QCOMPARE(sent.value("root").toString(), space.address());
            QCOMPARE(sent.value("dependencies"), config.value("dependencies"));
        }
        // The connection itself succeeded; the failure shows up only when a job is submitted,
        // because its endpoint has no description.
        if (!described)
            QVERIFY_THROWS_EXCEPTION(Failure, outcome.handle->submit("/run", {}));
    }

    // A failing "/info" is not a failed connection: the handle exists without a description and
    // refuses jobs. The refusal must be thrown by submit() itself, before anything is awaited.
    void apiDescriptionFailure() {
        TestServer space;
        space.serveSpace(spaceConfig(), spaceInfo());
        // Takes the place of the "/info" that serveSpace has just set up, so the order of the two
        // lines matters.
        space.routeJson("/info", QJsonObject{{"error", "boom"}}, 500);
        const Outcome outcome = connectTo(space.address());
        QVERIFY(outcome.failure.isEmpty());
        QVERIFY(!outcome.handle->api_info().has_value());
        try {
            outcome.handle->submit("/run", {});
            QFAIL("a job ran without an API description");
        } catch (const Failure& error) {
            QCOMPARE(error.cause(), Cause::Undescribed);
        }
        // The refused job must not have reached the server, neither with an upload nor by any
        // other request.
        QCOMPARE(space.requests.size(), 2); // "/config" and "/info" only
    }
};

// Runs on a QCoreApplication, so the sockets and timers have their event loop but no display is
// needed. The moc file is included below because the class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(ConnectionTest)
#include "connection_test.moc"
