// The client and zarnu-call against a real local Space process.
#include "audio_format/wav.h"
#include "client/files.h"
#include "tests/client/fixtures.h"
#include "tests/client/local_space_calls.h"
#include "tests/space/audio_fixture.h"
#include "tests/space/space_process.h"

#include <QTemporaryDir>
#include <QTest>

class LocalSpaceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(m_space.isRunning());
        QVERIFY(m_files.isValid());
        m_wav = m_files.filePath("speech.wav");
        QFile file(m_wav);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(recording());
    }

    void translationJobEndToEnd() {
        const auto handle = await(gradio::client(m_space.base() + "/"));
        QVERIFY(handle->api_info().has_value());
        const QVariant wav = QVariant::fromValue(gradio::FileValue{recording(), "audio/wav", {}});

        // The recording stands twice among the inputs: it is uploaded twice.
        const QJsonObject run =
            handle->api_info()->value("named_endpoints").toObject().value("/run").toObject();
        const QJsonArray sent =
            await(gradio::handle_blob(handle->appBase(), runInputs(wav), run, {}));
        const QString first = sent[2].toObject().value("name").toString();
        const QString second = sent[3].toObject().value("name").toString();
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        QVERIFY(first != second);
        QCOMPARE(sent[0], QJsonValue("S2ST (Speech to Speech translation)"));

        EventLog log;
        const QJsonObject result = await(
            handle->predict("/run", runInputs(wav), [&log](gradio::Job& job) { log.listen(job); }));
        QCOMPARE(log.events.first().value("queue").toBool(), true); // the queue path
        QCOMPARE(log.summary().last(), "status:complete");
        const QJsonObject speech = result.value("data").toArray().at(0).toObject();
        QVERIFY(speech.value("is_file").toBool());
        const QString address = speech.value("data").toString();
        QCOMPARE(address, m_space.base() + "/file=" + speech.value("name").toString());

        const Pcm16 translated = wav::decode(fetch(address));
        QCOMPARE(translated.sampleRate, 16000);
        QCOMPARE(translated.channels, 1);
        QCOMPARE(translated.samples, wav::decode(recording()).samples);
    }

    void callPrintsEveryEvent() {
        const QString data = "[\"S2ST (Speech to Speech translation)\", \"file\", null, null, "
                             "\"Howdy!\", \"English\", \"French\"]";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZC_TOKEN", "hf_CALLSECRET");
        const CallResult call =
            runCall({m_space.base(), "/run", "--data", data, "--file", "2=" + m_wav, "--file",
                     "3=" + m_wav + ":audio/wav", "--token-env", "ZC_TOKEN"},
                    environment);
        QCOMPARE(call.exitCode, 0);
        QVERIFY(call.lines.size() >= 3);
        QCOMPARE(call.lines.first().value("type").toString(), "status");
        QCOMPARE(call.lines.first().value("stage").toString(), "pending");
        QCOMPARE(call.lines.last().value("stage").toString(), "complete");
        const QList<QJsonObject> data_lines = [&] {
            QList<QJsonObject> found;
            for (const QJsonObject& line : call.lines)
                if (line.value("type") == "data")
                    found.append(line);
            return found;
        }();
        QCOMPARE(data_lines.size(), 1);
        const QString address =
            data_lines[0].value("data").toArray().at(0).toObject().value("data").toString();
        QVERIFY(address.startsWith(m_space.base() + "/file="));
        QCOMPARE(wav::decode(fetch(address)).samples, wav::decode(recording()).samples);
        for (const QJsonObject& line : call.lines) {
            QCOMPARE(line.value("endpoint").toString(), "/run");
            QCOMPARE(line.value("fn_index").toInt(), 0);
        }
        QVERIFY(!call.out.contains("hf_CALLSECRET"));
        QVERIFY(!call.err.contains("hf_CALLSECRET"));
    }

    void callFailures_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        // The stage of the last JSON line; empty: connection lines at most (none for a bad
        // argument).
        QTest::addColumn<QString>("lastStage");
        QTest::newRow("no endpoint") << QStringList{"SPACE"} << 2 << "";
        QTest::newRow("data not an array")
            << QStringList{"SPACE", "/run", "--data", "{}"} << 2 << "";
        QTest::newRow("bad file argument")
            << QStringList{"SPACE", "/run", "--file", "x"} << 2 << "";
        QTest::newRow("missing file")
            << QStringList{"SPACE", "/run", "--file", "0=/nonexistent.wav"} << 2 << "";
        QTest::newRow("unset token variable")
            << QStringList{"SPACE", "/run", "--token-env", "ZARNU_NO_SUCH_VARIABLE"} << 2 << "";
        QTest::newRow("unknown option") << QStringList{"SPACE", "/run", "--verbose"} << 2 << "";
        QTest::newRow("wake limit not a number")
            << QStringList{"SPACE", "/run", "--wake-limit", "soon"} << 2 << "";
        QTest::newRow("job limit not above 0")
            << QStringList{"SPACE", "/run", "--job-limit", "0"} << 2 << "";
        QTest::newRow("unknown endpoint") << QStringList{"SPACE", "/nothing"} << 1 << "";
        QTest::newRow("job fails on the server")
            << QStringList{"SPACE", "/run", "--data", "[\"S2ST\"]"} << 1 << "error";
        QTest::newRow("nothing listening") << QStringList{"http://127.0.0.1:1/", "/run"} << 1 << "";
    }
    void callFailures() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, lastStage);
        arguments.replaceInStrings("SPACE", m_space.base());
        const CallResult call = runCall(arguments);
        QCOMPARE(call.exitCode, exitCode);
        QVERIFY(call.err.contains("zarnu-call: "));
        if (lastStage.isEmpty()) {
            for (const QJsonObject& line : call.lines)
                QCOMPARE(line.value("type").toString(), "connection");
            if (exitCode == 2)
                QVERIFY(call.lines.isEmpty());
        } else {
            QCOMPARE(call.lines.last().value("stage").toString(), lastStage);
            QVERIFY(!call.lines.last().value("message").toString().isEmpty());
        }
    }

    void callGivesUpWakingSpace() {
        // A hub whose Space sleeps for ever; the call runs in the background while the hub
        // answers here.
        TestServer hub;
        hub.routeJson("/api/spaces/owner/space/host", QJsonObject{{"host", hub.address()}});
        hub.routeJson("/config", QJsonObject{{"error", "asleep"}}, 503);
        hub.routeJson(
            "/api/spaces/owner/space",
            QJsonObject{{"id", "owner/space"}, {"runtime", QJsonObject{{"stage", "SLEEPING"}}}});
        QProcess call;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZARNU_HUB", hub.address());
        call.setProcessEnvironment(environment);
        call.start(QStringLiteral(ZARNU_CALL_EXECUTABLE),
                   {"owner/space", "/run", "--wake-limit", "1.5"});
        QTRY_VERIFY_WITH_TIMEOUT(call.state() == QProcess::NotRunning, 20000);
        QCOMPARE(call.exitCode(), 1);
        QVERIFY(call.readAllStandardError().contains(
            "zarnu-call: The space did not wake up within 1.5 s."));
        const QList<QByteArray> lines = call.readAllStandardOutput().trimmed().split('\n');
        QCOMPARE(QJsonDocument::fromJson(lines.last()).object().value("status").toString(),
                 "error");
    }

    // A Space started with a launch secret: the client given it as its token runs jobs in every
    // generation (the secret goes with the queue socket and the streams too); without it,
    // zarnu-call cannot even connect.
    void aSpaceWithASecretServesCallersThatCarryIt_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("ws") << QStringList{"--protocol", "ws"};
        QTest::newRow("sse") << QStringList{"--protocol", "sse"};
        QTest::newRow("sse_v1") << QStringList{"--protocol", "sse_v1"};
        QTest::newRow("sse_v3 /gradio_api")
            << QStringList{"--protocol", "sse_v3", "--api-prefix", "/gradio_api"};
    }
    void aSpaceWithASecretServesCallersThatCarryIt() {
        QFETCH(QStringList, arguments);
        SpaceProcess space(arguments, "launch-s3cret");
        QVERIFY(space.isRunning());
        const QString data = "[\"S2ST (Speech to Speech translation)\", \"file\", null, null, "
                             "\"Howdy!\", \"English\", \"French\"]";
        const QStringList call{space.base(), "/run",   "--data",     data,          "--file",
                               "2=" + m_wav, "--file", "3=" + m_wav, "--token-env", "ZC_SECRET"};
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZC_SECRET", "launch-s3cret");
        const CallResult carried = runCall(call, environment);
        QCOMPARE(carried.exitCode, 0);
        QCOMPARE(carried.lines.last().value("stage").toString(), "complete");

        environment.insert("ZC_SECRET", "another");
        const CallResult wrong = runCall(call, environment);
        QCOMPARE(wrong.exitCode, 1);
        for (const QJsonObject& line : wrong.lines)
            QCOMPARE(line.value("type").toString(), "connection");
    }

private:
    SpaceProcess m_space;
    QTemporaryDir m_files;
    QString m_wav;
};

QTEST_GUILESS_MAIN(LocalSpaceTest)
#include "local_space_test.moc"
