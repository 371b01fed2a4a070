// The same jobs against the local Space in every Gradio generation it plays, with and without
// the API prefix of 5.x: the client must find the protocol from /config alone.
#include "audio_format/wav.h"
#include "client/settings.h"
#include "failure/failure.h"
#include "tests/client/fixtures.h"
#include "tests/client/local_space_calls.h"
#include "tests/space/audio_fixture.h"
#include "tests/space/space_process.h"

#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString busy = "This application is too busy. Keep trying!";

// A local Space playing one generation and a client connected to it.
struct Connected {
    SpaceProcess space;
    std::shared_ptr<gradio::Client> client;
    QString files; // where its files are served: root, prefix and "/file="

    // With a secret, the Space is started requiring it and the client is given it as its token.
    Connected(const QString& protocol, const QString& prefix, const QStringList& extra = {},
              const QByteArray& secret = {})
        : space(QStringList{"--protocol", protocol, "--heartbeat-ms", "100"} +
                    (prefix.isEmpty() ? QStringList() : QStringList{"--api-prefix", prefix}) +
                    extra,
                secret) {
        if (space.isRunning())
            client = await(gradio::client(space.base() + "/", {QString::fromLatin1(secret)}));
        files = space.base() + prefix + "/file=";
    }
};

// A text-to-text "/run" job: the echo engine gives its text back, with no speech.
QVariantList textJob(const QString& text) {
    return {"T2TT (Text to Text translation)",
            "file",
            QVariant(),
            QVariant(),
            text,
            "English",
            "French"};
}

QVariantList s2stJob(const QVariant& speech) {
    return {speech, "English", "Spanish"};
}

QString failureOf(QCoro::Task<QJsonObject> task) {
    try {
        await(std::move(task));
    } catch (const Failure& failure) {
        return failure.detail();
    }
    return {};
}

// The translated text (second output) of every data event.
QStringList texts(const EventLog& log) {
    QStringList found;
    for (const QJsonObject& event : log.events)
        if (event.value("type") == "data")
            found.append(event.value("data").toArray().at(1).toString());
    return found;
}

std::optional<QJsonObject> lastStatus(const EventLog& log) {
    for (auto it = log.events.rbegin(); it != log.events.rend(); ++it)
        if (it->value("type") == "status")
            return *it;
    return std::nullopt;
}

// Every generation, with and without the prefix; streamsOnly: the stream protocols, unprefixed.
void addGenerations(bool streamsOnly = false) {
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("prefix");
    const QStringList protocols{"ws", "sse", "sse_v1", "sse_v2", "sse_v3"};
    QStringList prefixes{QString()};
    if (!streamsOnly)
        prefixes.append(QStringLiteral("/gradio_api"));
    for (const QString& protocol : protocols) {
        if (protocol == "ws" && streamsOnly)
            continue;
        for (const QString& prefix : prefixes) {
            const QByteArray name = (protocol + (prefix.isEmpty() ? "" : " " + prefix)).toUtf8();
            QTest::newRow(name.constData()) << protocol << prefix;
        }
    }
}

} // namespace

class ProtocolsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        gradio::settings::setRequestLimit(5000ms);
        gradio::settings::setJobLimit(3000ms);
        QVERIFY(m_dir.isValid());
        m_wav = m_dir.filePath("speech.wav");
        QFile file(m_wav);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(recording());
    }

    void plainFileAndFailingJobs_data() { addGenerations(); }
    void plainFileAndFailingJobs() {
        QFETCH(QString, protocol);
        QFETCH(QString, prefix);
        Connected c(protocol, prefix);
        QVERIFY(c.client);
        QCOMPARE(c.client->dialect().apiPrefix, prefix);

        // A job without files.
        EventLog log;
        const QJsonObject plain = await(c.client->predict(
            "/run", textJob("Howdy!"), [&log](gradio::Job& job) { log.listen(job); }));
        // No speech, the text, and nothing recognised in a text job.
        QCOMPARE(plain.value("data").toArray(), (QJsonArray{QJsonValue(), "Howdy!", ""}));
        QCOMPARE(log.summary().first(), "status:pending");
        QCOMPARE(log.summary().last(), "status:complete");
        for (const QJsonObject& event : log.events)
            if (event.value("type") == "status")
                QCOMPARE(event.value("queue").toBool(), true);

        // A file in and a file out, in the record shape every generation gets.
        const QVariant wav =
            QVariant::fromValue(gradio::FileValue{recording(), "audio/wav", "speech.wav"});
        const QJsonObject translated = await(c.client->predict("/s2st", s2stJob(wav)));
        const QJsonObject speech = translated.value("data").toArray().at(0).toObject();
        QVERIFY(speech.value("is_file").toBool());
        QCOMPARE(speech.value("data").toString(), c.files + speech.value("name").toString());
        QCOMPARE(wav::decode(fetch(speech.value("data").toString())).samples,
                 wav::decode(recording()).samples);

        // A job the server fails names the server's reason.
        QCOMPARE(failureOf(c.client->predict("/s2st", s2stJob(QVariant()))),
                 "No input audio was given.");

        // The language dropdowns list names in 3.x and [label, value] pairs later.
        const QJsonObject config = c.client->config();
        const int target = config["dependencies"][1]["inputs"][2].toInt();
        QStringList targets;
        for (const QJsonValue& component : config.value("components").toArray()) {
            if (component["id"].toInt() != target)
                continue;
            for (const QJsonValue& choice : component["props"]["choices"].toArray()) {
                QCOMPARE(choice.isArray(), protocol != "ws");
                targets.append(choice.isArray() ? choice[1].toString() : choice.toString());
            }
        }
        QVERIFY(targets.contains("Spanish"));
    }

    void generatingJob_data() { addGenerations(); }
    void generatingJob() {
        QFETCH(QString, protocol);
        QFETCH(QString, prefix);
        Connected c(protocol, prefix, {"--generate-ms", "20"});
        QVERIFY(c.client);
        EventLog log;
        const QJsonObject result = await(c.client->predict(
            "/run", textJob("one two three"), [&log](gradio::Job& job) { log.listen(job); }));
        // Every step arrives whole, whether the server sent it whole or as edits.
        QCOMPARE(texts(log), (QStringList{"one", "one two", "one two three", "one two three",
                                          "one two three"}));
        QVERIFY(log.summary().contains("status:generating"));
        QCOMPARE(result.value("data").toArray(), (QJsonArray{QJsonValue(), "one two three", ""}));
    }

    void twoJobsAtOnce_data() { addGenerations(); }
    void twoJobsAtOnce() {
        QFETCH(QString, protocol);
        QFETCH(QString, prefix);
        Connected c(protocol, prefix, {"--generate-ms", "20"});
        QVERIFY(c.client);
        EventLog first, second;
        const auto a = c.client->submit("/run", textJob("alpha beta gamma"));
        const auto b = c.client->submit("/run", textJob("uno dos tres cuatro"));
        first.listen(*a);
        second.listen(*b);
        QCOMPARE(await(gradio::awaitResult(a)).value("data").toArray().at(1).toString(),
                 "alpha beta gamma");
        QCOMPARE(await(gradio::awaitResult(b)).value("data").toArray().at(1).toString(),
                 "uno dos tres cuatro");
        // Neither job saw the other's outputs.
        for (const QString& text : texts(first))
            QVERIFY2(QString("alpha beta gamma").startsWith(text), qPrintable(text));
        for (const QString& text : texts(second))
            QVERIFY2(QString("uno dos tres cuatro").startsWith(text), qPrintable(text));
        QCOMPARE(texts(first).size(), 5);
        QCOMPARE(texts(second).size(), 6);
    }

    void fullQueue_data() { addGenerations(); }
    void fullQueue() {
        QFETCH(QString, protocol);
        QFETCH(QString, prefix);
        Connected c(protocol, prefix, {"--queue-size", "1", "--generate-ms", "200"});
        QVERIFY(c.client);
        EventLog running;
        const auto job = c.client->submit("/run", textJob("a b c d e f g h i j"));
        running.listen(*job);
        QTRY_VERIFY(texts(running).size() >= 1);
        QCOMPARE(failureOf(c.client->predict("/run", textJob("turned away"))), busy);
    }

    void streamDroppedMidJob_data() { addGenerations(); }
    void streamDroppedMidJob() {
        QFETCH(QString, protocol);
        QFETCH(QString, prefix);
        Connected c(protocol, prefix, {"--generate-ms", "200"});
        QVERIFY(c.client);
        EventLog log;
        const auto job = c.client->submit("/run", textJob("a b c d e f g h i j"));
        log.listen(*job);
        QTRY_VERIFY(texts(log).size() >= 1);
        c.space.kill();
        QTRY_COMPARE(lastStatus(log).value_or(QJsonObject()).value("stage").toString(), "error");
        QCOMPARE(lastStatus(log)->value("message").toString(), "Connection errored out.");
        QVERIFY(job->failure());
        QCOMPARE(job->failure()->cause(), Cause::ConnectionLost);
    }

    void cancel_data() { addGenerations(); }
    void cancel() {
        QFETCH(QString, protocol);
        QFETCH(QString, prefix);
        // One place in the queue: the next job runs only if the cancelled one let it go. The
        // Space wants a launch secret, so a cancel sent without it would be refused.
        Connected c(protocol, prefix, {"--queue-size", "1", "--generate-ms", "200"},
                    "cancel-secret");
        QVERIFY(c.client);
        EventLog log;
        const auto job = c.client->submit("/run", textJob("a b c d e f g h i j"));
        log.listen(*job);
        QTRY_VERIFY(texts(log).size() >= 1);
        await(job->cancel());
        QCOMPARE(log.summary().last(), "status:complete");
        QCOMPARE(log.events.last().value("queue").toBool(), false);
        const qsizetype seen = log.events.size();

        const QJsonObject next = await(c.client->predict("/run", textJob("next")));
        QCOMPARE(next.value("data").toArray().at(1).toString(), "next");
        QCOMPARE(log.events.size(), seen);
    }

    void streamInactivity_data() { addGenerations(true); }
    void streamInactivity() {
        QFETCH(QString, protocol);
        QFETCH(QString, prefix);
        gradio::settings::setJobLimit(250ms);
        const auto restore = qScopeGuard([] { gradio::settings::setJobLimit(3000ms); });
        {
            // Steps 500 ms apart: only the heartbeats keep the job alive.
            Connected c(protocol, prefix, {"--generate-ms", "500"});
            QVERIFY(c.client);
            QCOMPARE(await(c.client->predict("/run", textJob("one two")))
                         .value("data")
                         .toArray()
                         .at(1)
                         .toString(),
                     "one two");
        }
        {
            Connected c(protocol, prefix, {"--generate-ms", "500", "--heartbeat-ms", "60000"});
            QVERIFY(c.client);
            QCOMPARE(failureOf(c.client->predict("/run", textJob("one two"))),
                     "The queue sent nothing for 0.25 s.");
        }
    }

    void callRunsOnEveryGeneration_data() { addGenerations(); }
    void callRunsOnEveryGeneration() {
        QFETCH(QString, protocol);
        QFETCH(QString, prefix);
        SpaceProcess space(
            QStringList{"--protocol", protocol} +
            (prefix.isEmpty() ? QStringList() : QStringList{"--api-prefix", prefix}));
        QVERIFY(space.isRunning());
        const CallResult call = runCall({space.base() + "/", "/s2st", "--file", "0=" + m_wav,
                                         "--data", R"([null, "English", "Spanish"])"});
        QCOMPARE(call.exitCode, 0);
        QCOMPARE(call.lines.last().value("stage").toString(), "complete");
        QJsonObject data;
        for (const QJsonObject& line : call.lines)
            if (line.value("type") == "data")
                data = line;
        QVERIFY(
            data.value("data")[0]["data"].toString().startsWith(space.base() + prefix + "/file="));
    }

private:
    QTemporaryDir m_dir;
    QString m_wav;
};

QTEST_GUILESS_MAIN(ProtocolsTest)
#include "protocols_test.moc"
