// The translation service against real Spaces on loopback: the local Space (echo engine) seen
// through a relay that notes every request, and scripted servers for the shapes and answers the
// local Space does not give.
#include "failure/failure.h"
#include "service/local_space.h"
#include "service/service_settings.h"
#include "service/speech_endpoint.h"
#include "service/translation_service.h"
#include "tests/client/fixtures.h"
#include "tests/client/test_server.h"
#include "tests/service/scripted_spaces.h"
#include "tests/space/audio_fixture.h"
#include "tests/space/space_process.h"
#include "tests/space/space_relay.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <cmath>

using Stage = TranslationService::Stage;
using scripted_spaces::serveEndpoint;

namespace {

// Half a second of a 440 Hz tone: 8000 frames at 16000 a second, one channel. The bytes must come
// out the same on each call, because tests compare the speech they fetch with a newly made copy.
QByteArray toneWav() {
    return makeWav(16000, 1, 8000, [](int frame, int) {
        return static_cast<qint16>(8000 * std::sin(2 * M_PI * 440 * frame / 16000.0));
    });
}

gradio::FileValue recording() {
    return {toneWav(), QStringLiteral("audio/wav"), {}};
}

// The body of a GET, whatever its status: an error page comes back as bytes too, and it is the
// comparison with toneWav() that tells them apart. The body is read before the reply is deleted.
QByteArray fetch(const QString& address) {
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(address)));
    QSignalSpy done(reply, &QNetworkReply::finished);
    // The spy sees only signals sent after it was made, so a reply that has already finished must
    // not be waited for; that would use up the whole ten seconds.
    if (!reply->isFinished())
        done.wait(10000);
    const QByteArray body = reply->readAll();
    delete reply;
    return body;
}

// The message of the failure a translation ends with; empty when it succeeds.
QString failureOf(TranslationService& service, const QString& from = "English",
                  const QString& to = "French") {
    // Tests also use this to run a translation that should succeed, by comparing the result with
    // an empty string. Exceptions other than Failure pass through to the caller.
    try {
        await(service.translate(recording(), from, to));
    } catch (const Failure& error) {
        return error.detail();
    }
    return {};
}

// Every stage the service went through, in order, without repeats.
struct StageLog {
    QList<Stage> stages;
    // Only neighbouring repeats are dropped: Connecting, Translating, Translating, Done is kept as
    // Connecting, Translating, Done, while a stage that comes back later is noted again. The
    // handler writes through this object, so a log must stay where it was built and be made before
    // the translation whose first stage matters.
    explicit StageLog(TranslationService& service) {
        QObject::connect(&service, &TranslationService::progressChanged, &service, [&] {
            if (stages.isEmpty() || stages.last() != service.stage())
                stages.append(service.stage());
        });
    }
};

} // namespace

// One echo Space and one relay in front of it are shared by the tests. The relay's counts add up
// over the whole run, and runShapeKeepsItsConnection compares them with absolute numbers, so a
// test that sends requests through m_relay must not run before it. Tests that count other requests
// start a relay or server of their own.
class ServiceSeamTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SpaceProcess> m_space;
    // Declared after the Space it forwards to, so it is destroyed first.
    std::unique_ptr<SpaceRelay> m_relay;

private slots:
    // Qt Test runs this once before the tests, and a check that fails here keeps them from
    // running. The Space has to be up first, because the relay is built with its port.
    void initTestCase() {
        m_space = std::make_unique<SpaceProcess>(QStringList{"--engine", "echo"});
        QVERIFY(m_space->isRunning());
        m_relay = std::make_unique<SpaceRelay>(m_space->port());
        QVERIFY(m_relay->isListening());
    }

    // The seven-input "/run" of the 3.x local Space: the speech comes back, and the one
    // connection serves every translation until one fails or the service changes.
    void runShapeKeepsItsConnection() {
        TranslationService service(nullptr);
        // The three parts of a target are the reference, the app's own Space (none here) and the
        // access token.
        service.setTarget({m_relay->address(), nullptr, QString()});
        StageLog log(service);
        const Translation first = await(service.translate(recording(), "English", "French"));
        const QString files = m_relay->address() + "file=";
        QVERIFY2(first.speech.startsWith(files), qPrintable(first.speech));
        // The echo engine gives the recording back as the speech, so equal bytes show that the
        // upload, the job and the file address all worked.
        QCOMPARE(fetch(first.speech), toneWav());
        QCOMPARE(first.text, QString()); // the echo engine recognises nothing
        // Only the first and last stages and Translating are checked, not the whole list, so other
        // stages such as Queued may come between them.
        QCOMPARE(log.stages.first(), Stage::Connecting);
        QVERIFY(log.stages.contains(Stage::Translating));
        QCOMPARE(log.stages.last(), Stage::Done);
        // The recording went twice, among the seven inputs.
        QCOMPARE(m_relay->count("POST /upload"), 2);

        QVERIFY(!await(service.translate(recording(), "English", "French")).speech.isEmpty());
        // Still one request for each description after two translations, so the second one used
        // the connection the first had made.
        QCOMPARE(m_relay->count("GET /config"), 1);
        QCOMPARE(m_relay->count("GET /info"), 1);

        // A failure (an empty recording) ends with the Space's words, and the next translation
        // connects again.
        try {
            await(service.translate({QByteArray(), "audio/wav", {}}, "English", "French"));
            QFAIL("an empty recording was translated");
        } catch (const Failure& error) {
            // Just the presence of words is checked, not their text; the service must then show
            // those same words as its message.
            QVERIFY(!error.detail().isEmpty());
            QCOMPARE(service.stage(), Stage::Failed);
            QCOMPARE(service.message(), error.detail());
        }
        // The failure has dropped the connection, so the translation that follows must read the
        // configuration again, which takes the count from 1 to 2.
        QVERIFY(!service.isConnected());
        QCOMPARE(failureOf(service), QString());
        QCOMPARE(m_relay->count("GET /config"), 2);

        // Another service, then this one again: a connection each.
        service.setTarget({m_space->base() + "/", nullptr, QString()});
        // Changing the target drops the connection at once, before anything is translated. The new
        // address leads straight to the Space, past the relay, so the translation there adds
        // nothing to the relay's counts.
        QVERIFY(!service.isConnected());
        QCOMPARE(failureOf(service), QString());
        service.setTarget({m_relay->address(), nullptr, QString()});
        QCOMPARE(failureOf(service), QString());
        // One for the first connection, one after the failure and one after coming back from the
        // other address. Had the old connection been kept through the change of service, this
        // would still be 2.
        QCOMPARE(m_relay->count("GET /config"), 3);
    }

    // The shape of the second SeamlessM4T Space: "/s2st" only, on a Gradio 5 server (sse_v3 with
    // the API prefix) whose dropdowns list [label, value] pairs.
    void s2stShapeOnTheLocalSpace() {
        // A Space of its own, because the shared one runs without these options.
        SpaceProcess space({"--engine", "echo", "--protocol", "sse_v3", "--api-prefix",
                            "/gradio_api", "--s2st-only"});
        QVERIFY(space.isRunning());
        SpaceRelay relay(space.port());
        TranslationService service(nullptr);
        service.setTarget({relay.address(), nullptr, QString()});
        StageLog log(service);
        const Translation translation = await(service.translate(recording(), "English", "Spanish"));
        // The file address must carry the API prefix as well as the relay's address; without
        // either, the fetch below would not go the way the Space serves its files.
        QVERIFY2(translation.speech.startsWith(relay.address() + "gradio_api/file="),
                 qPrintable(translation.speech));
        QCOMPARE(fetch(translation.speech), toneWav());
        QCOMPARE(log.stages.last(), Stage::Done);
        // One upload here against two on the seven-input endpoint, since this shape takes the
        // recording once.
        QCOMPARE(relay.count("POST /gradio_api/upload"), 1);
        QCOMPARE(relay.count("POST /gradio_api/queue/join"), 1);
        const QStringList offered{"Catalan", "English",    "French",
                                  "Italian", "Portuguese", "Spanish"};
        // The translation itself has filled the language lists; loadLanguages was not called. The
        // comparison covers the order too.
        QCOMPARE(service.sourceLanguages(), offered);
        QCOMPARE(service.targetLanguages(), offered);
        // German is not among the six languages offered, so the failure names the target language.
        QCOMPARE(failureOf(service, "English", "German"),
                 "This service does not translate into German; choose another language in the "
                 "settings.");
    }

    // The two hosted entries name hub ids, which the hub resolves to the Space's host.
    void hostedEntriesAreFoundThroughTheHub_data() {
        // The choice is the settings' value for the entry; the path holds the hub id that the
        // entry must turn into.
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QByteArray>("hubPath");
        QTest::newRow("SeamlessM4T")
            << ServiceSettings::seamless << QByteArray("/api/spaces/facebook/seamless_m4t/host");
        QTest::newRow("SeamlessM4T v2")
            << ServiceSettings::seamlessV2
            << QByteArray("/api/spaces/facebook/seamless-m4t-v2-large/host");
    }

    void hostedEntriesAreFoundThroughTheHub() {
        QFETCH(QString, choice);
        QFETCH(QByteArray, hubPath);
        TestServer hub;
        // The scripted hub gives the shared echo Space as the host for either id, so the
        // translation runs on loopback and no hosted Space is contacted.
        hub.routeJson(hubPath, QJsonObject{{"host", m_space->base()}});
        qputenv("ZARNU_HUB", hub.address().toUtf8());
        TranslationService service(nullptr);
        service.setTarget(ServiceSettings::targetFor(choice, QString(), QString(), nullptr));
        QCOMPARE(failureOf(service), QString());
        // Resolving the id takes a single request, and it must be for the path of the chosen
        // entry: had the other id been asked for, this list would be empty.
        QCOMPARE(hub.requestsTo(hubPath).size(), 1);
        qunsetenv("ZARNU_HUB");
    }

    // What may be typed under "Other Space…": the client's own reading of a reference, and for
    // what may not, a sentence that says what to type.
    void otherSpaceReferencesAreChecked_data() {
        // An empty problem means that the reference is accepted.
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("problem");
        const QString whatToType = QStringLiteral("Type a hub id such as owner/name, or an address "
                                                  "that starts with https://.");
        QTest::newRow("hub id") << "facebook/seamless_m4t"
                                << "";
        // Blanks at the ends are allowed, while the row "not a space" shows that blanks inside are
        // refused.
        QTest::newRow("hub id with blanks around") << "  owner/name.v2  "
                                                   << "";
        QTest::newRow("local address") << "http://127.0.0.1:7860/"
                                       << "";
        QTest::newRow("localhost") << "http://localhost:7860"
                                   << "";
        QTest::newRow("IPv6 address") << "http://[::1]:7860/"
                                      << "";
        QTest::newRow("hosted address") << "https://owner-name.hf.space"
                                        << "";
        // Accepted without a scheme, although the bare word "foo" further down is not.
        QTest::newRow("bare host with port") << "spaces.example.org:8443"
                                             << "";
        // Blanks alone count as nothing typed and get the same advice as a bare word.
        QTest::newRow("empty") << "   " << whatToType;
        QTest::newRow("a bare word") << "foo" << whatToType;
        // The scheme is fine here and the host is what fails. The localhost row above shows that
        // this one-word host is an exception.
        QTest::newRow("an address whose host is one word")
            << "http://foo:7860"
            << "The address needs a whole host name, such as https://owner-name.hf.space or "
               "http://localhost:7860.";
        QTest::newRow("words") << "not a space"
                               << "An address cannot contain blanks; remove them.";
        QTest::newRow("owner only")
            << "facebook/"
            << "\"facebook/\" is not a hub id: write it as owner/name, for example "
               "facebook/seamless_m4t, or give the whole address with https://.";
        // Without a scheme, the single slash makes this read as an owner with an empty name, just
        // like "facebook/", even though the part before it looks like a host.
        QTest::newRow("hosted host with a slash, taken as a hub id")
            << "owner-name.hf.space/"
            << "\"owner-name.hf.space/\" is not a hub id: write it as owner/name, for example "
               "facebook/seamless_m4t, or give the whole address with https://.";
        // Two slashes fit no hub id and there is no scheme, so neither reading applies; an unknown
        // scheme gets the same sentence in the next row.
        QTest::newRow("path without scheme")
            << "example.org/a/b"
            << "\"example.org/a/b\" is neither a web address (https://…) nor a hub id "
               "(owner/name).";
        QTest::newRow("other scheme")
            << "ftp://example.org"
            << "\"ftp://example.org\" is neither a web address (https://…) nor a hub id "
               "(owner/name).";
        QTest::newRow("address without host")
            << "http://"
            << "\"http://\" is not a web address; type one such as https://owner-name.hf.space.";
    }

    void otherSpaceReferencesAreChecked() {
        QFETCH(QString, reference);
        QFETCH(QString, problem);
        QCOMPARE(ServiceSettings::problemWith(reference), problem);
    }

    // ZARNU_SPACE wins over every choice; without it each choice names its Space.
    void spaceOverrideWinsOverTheChoice() {
        // Never started: only named as the target of the "local" choice.
        LocalSpace local(LocalSpace::findProgram(), {});
        // The blanks around the address are trimmed off and the token is kept. The local Space is
        // passed in as well but must not end up in the target, since the choice is another Space.
        const TranslationService::Target other = ServiceSettings::targetFor(
            ServiceSettings::other, " http://a.example/ ", "hf_x", &local);
        QCOMPARE(other.reference, "http://a.example/");
        QCOMPARE(other.token, "hf_x");
        QVERIFY(!other.local);
        const TranslationService::Target onThisComputer =
            ServiceSettings::targetFor(ServiceSettings::local, QString(), "hf_x", &local);
        QCOMPARE(onThisComputer.local, &local);
        // The token passed in is dropped: the app's own Space is not given the token meant for
        // another service.
        QCOMPARE(onThisComputer.token, QString());
        qputenv("ZARNU_SPACE", "http://127.0.0.1:9/");
        // One local and one hosted choice: under the override both must give the address from the
        // environment, and the local one must no longer point at the app's own Space. Nothing is
        // contacted; only the targets are compared.
        for (const QString& choice : {ServiceSettings::local, ServiceSettings::seamlessV2}) {
            const TranslationService::Target target =
                ServiceSettings::targetFor(choice, QString(), QString(), &local);
            QCOMPARE(target.reference, "http://127.0.0.1:9/");
            QVERIFY(!target.local);
        }
        QCOMPARE(ServiceSettings::spaceOverride(), "http://127.0.0.1:9/");
        // The variable belongs to the whole process, so it is removed before other tests run.
        qunsetenv("ZARNU_SPACE");
    }

    // The scripted endpoint has the same parameters and outputs as the "/s2st" one in
    // whatWasHeardComesWithTheTranslation, which does translate, so it is the name "/predict" that
    // makes the service refuse.
    void spaceWithoutSpeechTranslationSaysSo() {
        TestServer server;
        serveEndpoint(server, "/predict", 3);
        TranslationService service(nullptr);
        service.setTarget({server.address(), nullptr, QString()});
        QCOMPARE(failureOf(service), "This Space offers no speech-to-speech translation.");
        QCOMPARE(service.stage(), Stage::Failed);
        // The refusal comes before the recording is sent.
        QCOMPARE(server.requestsTo("/upload").size(), 0);
    }

    // "/s2st" takes (recording, source, target) and gives (speech, text); its dropdowns list the
    // languages as plain names (3.x) or [label, value] pairs (4.x and later), and the job is sent
    // the values.
    void s2stShapeSpeaksTheSpacesLanguages_data() {
        // The first two columns are the dropdowns' choices as the server gives them; the last is
        // what the job must carry for English to Spanish.
        QTest::addColumn<QJsonArray>("sources");
        QTest::addColumn<QJsonArray>("targets");
        QTest::addColumn<QJsonArray>("sent");
        QTest::newRow("names") << QJsonArray{"English", "French"} << QJsonArray{"Spanish"}
                               << QJsonArray{"English", "Spanish"};
        QTest::newRow("label and value")
            << QJsonArray{QJsonArray{"English", "eng"}, QJsonArray{"French", "fra"}}
            << QJsonArray{QJsonArray{"Spanish", "spa"}} << QJsonArray{"eng", "spa"};
    }

    void s2stShapeSpeaksTheSpacesLanguages() {
        QFETCH(QJsonArray, sources);
        QFETCH(QJsonArray, targets);
        QFETCH(QJsonArray, sent);
        TestServer server;
        // The endpoint is served without a queue, so the job arrives as a plain POST to
        // "/run/s2st" whose body can be read back below.
        serveEndpoint(server, "/s2st", 3, sources, targets);
        TranslationService service(nullptr);
        service.setTarget({server.address(), nullptr, QString()});
        // Made before the load starts, so that the signal cannot be missed.
        QSignalSpy languages(&service, &TranslationService::languagesChanged);
        service.loadLanguages();
        QVERIFY(languages.wait(10000));
        // The same names are expected for both rows: from a pair such as ["English", "eng"] the
        // label is shown, and the value is kept for the job.
        QCOMPARE(service.sourceLanguages(), QStringList({"English", "French"}));
        QCOMPARE(service.targetLanguages(), QStringList({"Spanish"}));

        const Translation translation = await(service.translate(recording(), "English", "Spanish"));
        QCOMPARE(translation.speech, server.address() + "/file=/tmp/out.wav");
        QCOMPARE(translation.text, "Hola, mundo.");
        QCOMPARE(service.text(), "Hola, mundo.");
        const QList<TestServer::Request> runs = server.requestsTo("/run/s2st");
        QCOMPARE(runs.size(), 1);
        const QJsonArray data = QJsonDocument::fromJson(runs[0].body).object()["data"].toArray();
        QCOMPARE(data.size(), 3);
        // The recording goes as a reference to an uploaded file, and the languages follow it in
        // the order source, target. In the pair row English and Spanish are sent as "eng" and
        // "spa".
        QVERIFY(data[0].toObject()["is_file"].toBool());
        QCOMPARE(QJsonArray({data[1], data[2]}), sent);
        // Loading the languages and translating share one connection, so the configuration was
        // read once.
        QCOMPARE(server.requestsTo("/config").size(), 1);

        // A language the Space does not list is not sent at all.
        QCOMPARE(failureOf(service, "German", "Spanish"),
                 "This service does not translate from German; choose another language in the "
                 "settings.");
        QCOMPARE(failureOf(service, "English", "Klingon"),
                 "This service does not translate into Klingon; choose another language in the "
                 "settings.");
        // Still the one job from above: both refusals were decided from the lists, without asking
        // the Space.
        QCOMPARE(server.requestsTo("/run/s2st").size(), 1);
    }

    // The languages a service listed stay with it: through a change of token, a visit to another
    // service, and a time it cannot be reached, which languagesProblem then says. The built-in
    // tables are for a service never reached, and the problem says that too.
    void languagesStayWithTheirService() {
        // Held by pointer so that the server can be taken down halfway through the test while the
        // service still points at its address.
        auto server = std::make_unique<TestServer>();
        serveEndpoint(*server, "/s2st", 3, QJsonArray{"English"}, QJsonArray{"Spanish"});
        const QString address = server->address();
        QString closed;
        {
            // Listening without naming a port gets a free one. The probe closes at the end of this
            // block, which leaves an address where nothing is expected to answer.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            closed = QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
        }
        TranslationService service(nullptr);
        service.setTarget({address, nullptr, QString()});
        service.loadLanguages();
        QTRY_COMPARE(service.targetLanguages(), QStringList{"Spanish"});
        service.setTarget({address, nullptr, QStringLiteral("hf_token")});
        // Checked without loading again: the new token has changed the target, but the address is
        // the same and so the list stays.
        QCOMPARE(service.targetLanguages(), QStringList{"Spanish"});

        service.setTarget({closed, nullptr, QString()});
        // A service never reached has no list of its own, and the one from the previous service
        // must not show through.
        QCOMPARE(service.targetLanguages(), QStringList());
        service.loadLanguages();
        QTRY_COMPARE(service.languagesProblem(),
                     "The translation service could not be reached, so the languages it offers "
                     "are not known.");

        QSignalSpy changes(&service, &TranslationService::languagesChanged);
        service.setTarget({address, nullptr, QString()});
        // Going back signals exactly once, within setTarget itself, and by then the old problem is
        // cleared and the remembered list is in place, with no request awaited.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(service.languagesProblem(), QString());
        QCOMPARE(service.targetLanguages(), QStringList{"Spanish"});
        server.reset();
        service.loadLanguages();
        // The load runs in the background, so the sentence is waited for. It differs from the one
        // above because this address has answered before, and the lists checked next are the ones
        // from that time.
        QTRY_COMPARE(service.languagesProblem(),
                     "The translation service could not be reached; these are the languages it "
                     "offered when it last answered.");
        QCOMPARE(service.sourceLanguages(), QStringList{"English"});
        QCOMPARE(service.targetLanguages(), QStringList{"Spanish"});
    }

    // Cancelling while the job waits in line behind another: the translation ends at once as
    // cancelled, and the Space is told.
    void cancelInLineTellsTheSpace() {
        // A Space whose jobs give out their words a minute apart, and a job that takes its engine
        // and keeps it.
        SpaceProcess space({"--engine", "echo", "--generate-ms", "60000"});
        QVERIFY(space.isRunning());
        SpaceRelay relay(space.port());
        // The holder talks to the Space directly, so the requests the relay counts are not its
        // own.
        QueueClient holder(space);
        QCOMPARE(holder.next()["msg"].toString(), "send_hash");
        holder.send({{"fn_index", 0}, {"session_hash", "holder"}});
        QJsonObject message;
        // Other queue messages may come first and are skipped. An empty message also ends the
        // loop, so that it cannot run forever, and the check after it then fails.
        do
            message = holder.next();
        while (!message.isEmpty() && message["msg"].toString() != "send_data");
        QCOMPARE(message["msg"].toString(), "send_data");
        // The seven inputs of the Space's "/run", changed into a text job: the task in the first,
        // no recordings in the third and fourth, and the text to translate in the fifth.
        QJsonArray data = runInputs(QString());
        data[0] = "T2TT (Text to Text translation)";
        data[2] = data[3] = QJsonValue::Null;
        data[4] = "hold on";
        holder.send({{"fn_index", 0}, {"session_hash", "holder"}, {"data", data}});
        do
            message = holder.next();
        while (!message.isEmpty() && message["msg"].toString() != "process_generating");
        // The first word is out, so the job has the engine. With two words a minute apart it keeps
        // the engine well beyond the waits below, and the next job has to stand in line.
        QCOMPARE(message["msg"].toString(), "process_generating");

        TranslationService service(nullptr);
        service.setTarget({relay.address(), nullptr, QString()});
        // Taken before the translation starts, so that the check at the end counts only what came
        // after.
        const qsizetype resets = relay.count("POST /reset");
        bool ended = false;
        QString outcome;
        // Named, so that what the coroutine refers to outlives it.
        const auto run = [&]() -> QCoro::Task<> {
            // These live in the coroutine's frame, so they last until the translation has ended,
            // however long it is suspended.
            const gradio::FileValue file = recording();
            const QString from = QStringLiteral("English");
            const QString to = QStringLiteral("French");
            try {
                co_await service.translate(file, from, to);
                outcome = "translated";
            } catch (const Failure& error) {
                outcome = error.cause() == Cause::Cancelled ? QStringLiteral("cancelled")
                                                            : error.detail();
            }
            ended = true;
        };
        // The task is kept while the test's own waits run the event loop, which is what carries
        // the translation on.
        QCoro::Task<> translating = run();
        // The holder's job counts as first in line and this one as second, out of two.
        QTRY_COMPARE_WITH_TIMEOUT(service.queuePosition(), 2, 10000);
        QCOMPARE(service.stage(), Stage::Queued);
        QCOMPARE(service.queueSize(), 2);
        service.cancel();
        // The holder still has the engine, so the job cannot have finished by itself within this
        // wait; the end comes from the cancelling.
        QTRY_VERIFY(ended);
        QCOMPARE(outcome, "cancelled");
        QCOMPARE(service.stage(), Stage::Cancelled);
        // The service reports the end without waiting for the Space to be told, so the request may
        // reach the relay a little later and is waited for.
        QTRY_COMPARE(relay.count("POST /reset"), resets + 1);
        // The connection is still good for the next translation.
        QVERIFY(service.isConnected());
    }

    // What a Space's answer must hold; the recognised text is read where the API description
    // names it.
    void answersAreRead_data() {
        // recognisedAt is the index of the output that holds the heard text, counted from 0, or -1
        // when the description names none. An empty speech column marks an answer that must be
        // refused.
        QTest::addColumn<QJsonObject>("event");
        QTest::addColumn<int>("recognisedAt");
        QTest::addColumn<QString>("speech");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("recognised");
        const auto outputs = [](const QJsonArray& data) { return QJsonObject{{"data", data}}; };
        const QJsonObject speech{{"data", "http://a/file=x.wav"}};
        const QString file = QStringLiteral("http://a/file=x.wav");
        QTest::newRow("speech and text") << outputs({speech, "Bonjour"}) << -1 << file << "Bonjour"
                                         << "";
        QTest::newRow("speech, text and what was heard")
            << outputs({speech, "Bonjour", "Hello"}) << 2 << file << "Bonjour"
            << "Hello";
        // The same outputs as the row before, but without an index: the third one is ignored
        // rather than guessed to be the heard text.
        QTest::newRow("what was heard not named")
            << outputs({speech, "Bonjour", "Hello"}) << -1 << file << "Bonjour"
            << "";
        QTest::newRow("what was heard not given")
            << outputs({speech, "Bonjour"}) << 2 << file << "Bonjour"
            << "";
        // A number is not turned into text: it reads as empty and the translation still counts.
        // The same holds for the second output two rows below.
        QTest::newRow("what was heard not text")
            << outputs({speech, "Bonjour", 3}) << 2 << file << "Bonjour"
            << "";
        QTest::newRow("speech alone") << outputs({speech}) << -1 << file << ""
                                      << "";
        QTest::newRow("text not text") << outputs({speech, 3}) << -1 << file << ""
                                       << "";
        // From here on the answers hold no usable speech, and each must fail as a whole instead of
        // giving a translation with an empty address.
        QTest::newRow("no data") << QJsonObject{} << -1 << ""
                                 << ""
                                 << "";
        QTest::newRow("data not a list") << QJsonObject{{"data", "x"}} << -1 << ""
                                         << ""
                                         << "";
        QTest::newRow("no outputs") << outputs({}) << -1 << ""
                                    << ""
                                    << "";
        QTest::newRow("speech without data") << outputs({QJsonObject{}}) << -1 << ""
                                             << ""
                                             << "";
        QTest::newRow("speech data empty") << outputs({QJsonObject{{"data", ""}}}) << -1 << ""
                                           << ""
                                           << "";
        QTest::newRow("speech data null")
            << outputs({QJsonObject{{"data", QJsonValue()}}}) << -1 << ""
            << ""
            << "";
        // The speech must be an object with its address under "data"; an address given as plain
        // text is refused.
        QTest::newRow("speech a bare text") << outputs({"http://a/b.wav"}) << -1 << ""
                                            << ""
                                            << "";
    }

    void answersAreRead() {
        QFETCH(QJsonObject, event);
        QFETCH(int, recognisedAt);
        QFETCH(QString, speech);
        QFETCH(QString, text);
        QFETCH(QString, recognised);
        try {
            const Translation translation = readTranslation(event, recognisedAt);
            QCOMPARE(translation.speech, speech);
            QCOMPARE(translation.text, text);
            QCOMPARE(translation.recognised, recognised);
        } catch (const Failure& error) {
            // A row that expects speech fails here if reading throws, and the failure's words are
            // shown. Refused answers share one sentence and the cause Unusable.
            QVERIFY2(speech.isEmpty(), qPrintable(error.detail()));
            QCOMPARE(error.detail(), "Invalid response from Gradio.");
            QCOMPARE(error.cause(), Cause::Unusable);
        }
    }

    // The text a Space heard comes with the translation when its API description names the
    // output that holds it, as the app's own Space does; other Spaces translate as before.
    void whatWasHeardComesWithTheTranslation_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("recognised");
        QTest::newRow("named") << "Recognised text"
                               << "Hello, world.";
        // This output holds the same "Hello, world." as the row above, so the label alone decides
        // that it is not taken as heard text.
        QTest::newRow("another third output") << "Notes"
                                              << "";
        // An empty label makes the scripted endpoint leave out the third output altogether.
        QTest::newRow("two outputs") << ""
                                     << "";
    }

    void whatWasHeardComesWithTheTranslation() {
        QFETCH(QString, label);
        QFETCH(QString, recognised);
        TestServer server;
        // The dropdowns list no languages here, and English to Spanish goes through all the same:
        // a language is refused only when the Space lists some and it is not among them.
        serveEndpoint(server, "/s2st", 3, {}, {}, {false, label, "Hello, world."});
        TranslationService service(nullptr);
        service.setTarget({server.address(), nullptr, QString()});
        const Translation translation = await(service.translate(recording(), "English", "Spanish"));
        QCOMPARE(translation.text, "Hola, mundo.");
        QCOMPARE(translation.recognised, recognised);
    }

    // The app's own Space names what it heard as its third output, on both of its endpoints.
    void theLocalSpaceNamesWhatItHeard() {
        // Started with "/s2st" alone, while the shared Space is reached through its seven-input
        // "/run", so the loop covers both shapes.
        SpaceProcess s2st({"--engine", "echo", "--s2st-only"});
        QVERIFY(s2st.isRunning());
        for (const QString& base : {m_space->base(), s2st.base()}) {
            const std::shared_ptr<gradio::Client> client = await(gradio::client(base));
            // Only the Space's description is read here; no job is run.
            const SpeechEndpoint endpoint = speechEndpoint(*client);
            // Counted from 0, so 2 is the third output, after the speech and the text.
            QCOMPARE(endpoint.recognisedOutput, 2);
        }
    }
};

// Network replies, sockets and timers need an application with an event loop, but nothing here
// needs a window system.
QTEST_GUILESS_MAIN(ServiceSeamTest)
#include "service_seam_test.moc"
