#include "audio_format/wav.h"
#include "tests/space/audio_fixture.h"
#include "tests/space/space_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {

const QByteArray speech = makeWav(44100, 2, 4410, [](int f, int) {
    return qint16(std::lround(6000 * std::sin(2 * M_PI * 300 * f / 44100.0)));
});

QString uploadOne(SpaceProcess& space, const QByteArray& file) {
    const HttpReply reply = space.upload({file});
    if (reply.status != 200 || !reply.json().isArray())
        return {};
    return reply.json().array().first().toString();
}

QJsonObject hashMessage() {
    return {{"fn_index", 0}, {"session_hash", "tst1a2b3c4d"}};
}

QJsonObject dataMessage(const QJsonArray& data) {
    return {{"data", data},
            {"event_data", QJsonValue::Null},
            {"fn_index", 0},
            {"session_hash", "tst1a2b3c4d"}};
}

// Runs one job over the queue and gives back every message after "send_data".
QList<QJsonObject> runQueued(SpaceProcess& space, const QJsonObject& data) {
    QueueClient queue(space);
    QList<QJsonObject> seen;
    if (queue.next()[QLatin1String("msg")] != QLatin1String("send_hash"))
        return seen;
    queue.send(hashMessage());
    for (QJsonObject message = queue.next(); !message.isEmpty(); message = queue.next()) {
        seen.append(message);
        if (message[QLatin1String("msg")] == QLatin1String("send_data"))
            queue.send(data);
    }
    return seen;
}

// Takes the engine with a text job of `words` on a Space started with --generate-ms, which then
// holds it while it gives the words out one by one.
void holdEngine(QueueClient& holder, const QString& words) {
    QCOMPARE(holder.next()["msg"].toString(), "send_hash");
    holder.send(hashMessage());
    QCOMPARE(holder.next()["msg"].toString(), "estimation");
    QCOMPARE(holder.next()["msg"].toString(), "send_data");
    QJsonArray data = runInputs(QString());
    data[0] = "T2TT (Text to Text translation)";
    data[2] = data[3] = QJsonValue::Null;
    data[4] = words;
    holder.send(dataMessage(data));
    QCOMPARE(holder.next()["msg"].toString(), "process_starts");
    QCOMPARE(holder.next()["msg"].toString(), "process_generating");
}

QStringList kinds(const QList<QJsonObject>& messages) {
    QStringList result;
    for (const QJsonObject& message : messages)
        result.append(message[QLatin1String("msg")].toString());
    return result;
}

void checkEchoedSpeech(SpaceProcess& space, const QJsonValue& output) {
    QCOMPARE(output[QLatin1String("is_file")], QJsonValue(true));
    QVERIFY(output[QLatin1String("data")].isNull());
    const QString path = output[QLatin1String("name")].toString();
    QVERIFY(QFileInfo(path).isAbsolute());

    const HttpReply file = space.get("/file=" + path);
    QCOMPARE(file.status, 200);
    QCOMPARE(file.contentType, QByteArray("audio/wav"));
    const Pcm16 wav = wav::decode(file.body);
    QCOMPARE(wav.channels, 1);
    QCOMPARE(wav.sampleRate, 16000);
    QCOMPARE(wav.samples.size(), 1600); // the 0.1 s of the recording
    const auto [low, high] = std::minmax_element(wav.samples.begin(), wav.samples.end());
    QVERIFY(*high > 5900 && *low < -5900);
}

void checkJsonError(const HttpReply& reply) {
    QVERIFY2(reply.json()[QLatin1String("error")].isString(), reply.body.constData());
    QVERIFY(reply.contentType.startsWith("application/json"));
}

} // namespace

class SpaceServerTest : public QObject {
    Q_OBJECT

private slots:
    void describesItsOneEndpoint() {
        SpaceProcess space;
        QVERIFY(space.isRunning());

        const HttpReply config = space.get("/config");
        QCOMPARE(config.status, 200);
        const QJsonObject record = config.json().object();
        QCOMPARE(record["version"].toString(), "3.50.2");
        QCOMPARE(record["path"].toString(), "");
        QCOMPARE(record["enable_queue"], QJsonValue(true));
        QVERIFY(!record.contains("auth_required"));
        const QJsonObject run = record["dependencies"][0].toObject();
        QCOMPARE(run["api_name"].toString(), "run");
        QVERIFY(run["queue"].isNull()); // follows enable_queue
        QCOMPARE(run["types"].toObject(),
                 (QJsonObject{{"continuous", false}, {"generator", false}}));

        QHash<int, QString> types;
        for (const QJsonValue component : record["components"].toArray())
            types.insert(component["id"].toInt(), component["type"].toString());
        QStringList inputTypes;
        for (const QJsonValue id : run["inputs"].toArray())
            inputTypes.append(types.value(id.toInt()));
        QStringList outputTypes;
        for (const QJsonValue id : run["outputs"].toArray())
            outputTypes.append(types.value(id.toInt()));
        QCOMPARE(inputTypes, (QStringList{"dropdown", "radio", "audio", "audio", "textbox",
                                          "dropdown", "dropdown"}));
        QCOMPARE(outputTypes, (QStringList{"audio", "textbox", "textbox"}));

        const HttpReply info = space.get("/info");
        QCOMPARE(info.status, 200);
        const QJsonObject endpoint = info.json()["named_endpoints"]["/run"].toObject();
        QStringList components;
        for (const QJsonValue parameter : endpoint["parameters"].toArray()) {
            components.append(parameter["component"].toString());
            QVERIFY(!parameter["label"].toString().isEmpty());
            QCOMPARE(parameter["type"]["type"].toString(), "string");
            QCOMPARE(parameter["python_type"]["type"].toString(), "str");
        }
        QCOMPARE(components, (QStringList{"Dropdown", "Radio", "Audio", "Audio", "Textbox",
                                          "Dropdown", "Dropdown"}));
        QCOMPARE(endpoint["returns"][0]["component"].toString(), "Audio");
        QCOMPARE(endpoint["returns"][0]["serializer"].toString(), "FileSerializable");
        QCOMPARE(endpoint["returns"][1]["component"].toString(), "Textbox");
        // What the engine heard comes after the two outputs other clients read, named.
        QCOMPARE(endpoint["returns"][2]["component"].toString(), "Textbox");
        QCOMPARE(endpoint["returns"][2]["label"].toString(), "Recognised text");
        QCOMPARE(info.json()["unnamed_endpoints"].toObject(), QJsonObject());
    }

    void queuedJobEchoesTheRecording() {
        SpaceProcess space;
        // The app uploads the recording twice, once for each audio input.
        const HttpReply uploaded = space.upload({speech});
        const HttpReply again = space.upload({speech});
        QCOMPARE(uploaded.status, 200);
        const QString first = uploaded.json()[0].toString();
        const QString second = again.json()[0].toString();
        QVERIFY(!first.isEmpty() && first != second);

        QJsonArray data = runInputs(first);
        data[3] = runInputs(second)[3];
        const QList<QJsonObject> messages = runQueued(space, dataMessage(data));

        QCOMPARE(kinds(messages),
                 (QStringList{"estimation", "send_data", "process_starts", "process_completed"}));
        QCOMPARE(messages[0]["rank"].toInt(), 0);
        QCOMPARE(messages[0]["queue_size"].toInt(), 1);
        const QJsonObject completed = messages.last();
        QCOMPARE(completed["success"], QJsonValue(true));
        const QJsonObject output = completed["output"].toObject();
        QVERIFY(output["average_duration"].isDouble());
        // The echo engine translates and recognises nothing.
        QCOMPARE(output["data"].toArray().size(), 3);
        QCOMPARE(output["data"][1], QJsonValue(""));
        QCOMPARE(output["data"][2], QJsonValue(""));
        checkEchoedSpeech(space, output["data"][0]);
    }

    void failedJobsReportTheirError_data() {
        QTest::addColumn<QByteArray>("upload");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("inputs");
        QTest::addColumn<QString>("error");

        QTest::newRow("audio the engine cannot read")
            << QByteArray("not a wav") << "" << 7
            << "The audio is neither a WAV nor an Ogg Opus file.";
        QTest::newRow("a path this server did not store")
            << QByteArray() << "/etc/hostname" << 7
            << "The input audio is not a file uploaded to this server.";
        QTest::newRow("too few inputs") << speech << "" << 6 << "The endpoint takes 7 inputs.";
        QTest::newRow("no data list")
            << speech << "" << -1 << "The job's data is missing or malformed.";
    }

    void failedJobsReportTheirError() {
        QFETCH(QByteArray, upload);
        QFETCH(QString, path);
        QFETCH(int, inputs);
        QFETCH(QString, error);
        SpaceProcess space;
        if (!upload.isEmpty())
            path = uploadOne(space, upload);

        QJsonArray data = runInputs(path);
        while (data.size() > inputs && inputs >= 0)
            data.removeLast();
        QJsonObject message = dataMessage(data);
        if (inputs < 0)
            message.remove("data");
        const QList<QJsonObject> messages = runQueued(space, message);

        QVERIFY(!messages.isEmpty());
        const QJsonObject completed = messages.last();
        QCOMPARE(completed["msg"].toString(), "process_completed");
        QCOMPARE(completed["success"], QJsonValue(false));
        QCOMPARE(completed["output"]["error"].toString(), error);

        // The queue moves on to the next job.
        const QList<QJsonObject> next =
            runQueued(space, dataMessage(runInputs(uploadOne(space, speech))));
        QCOMPARE(next.last()["success"], QJsonValue(true));
    }

    // Every upload is labelled "audio/wav", as the app labels its Ogg Opus recordings: the
    // content decides how it is read. A readable upload comes back as between `shortest` and
    // `longest` samples at 16 kHz; any other ends its job with `error`.
    void readsUploadsByTheirContent_data() {
        QTest::addColumn<QByteArray>("upload");
        QTest::addColumn<int>("shortest");
        QTest::addColumn<int>("longest");
        QTest::addColumn<QString>("error");

        const auto tone = [](int f) {
            return qint16(std::lround(6000 * std::sin(2 * M_PI * 300 * f / 16000.0)));
        };
        const QByteArray opus = makeOggOpus(1600, tone);
        const QByteArray threeSeconds = makeOggOpus(48000, tone);
        QByteArray random(3000, Qt::Uninitialized);
        for (char& byte : random)
            byte = char(QRandomGenerator::global()->generate());
        QTest::newRow("WAV") << speech << 1600 << 1600 << "";
        QTest::newRow("Ogg Opus") << opus << 1600 << 1600 << "";
        QTest::newRow("Ogg Opus cut halfway: its whole pages")
            << threeSeconds.left(threeSeconds.size() / 2) << 8000 << 24000 << "";
        QTest::newRow("Ogg Opus cut inside its headers")
            << opus.left(200) << 0 << 0 << "The Ogg Opus headers are damaged or cut short.";
        QTest::newRow("Ogg Opus cut inside its only audio page")
            << opus.left(opus.size() - 100) << 0 << 0
            << "The Ogg Opus audio is damaged or cut short.";
        QTest::newRow("random bytes")
            << random << 0 << 0 << "The audio is neither a WAV nor an Ogg Opus file.";
        QTest::newRow("Ogg Vorbis") << oggPage(QByteArray("\x01vorbis", 7) + QByteArray(23, '\0'))
                                    << 0 << 0 << "The Ogg file does not hold Opus audio.";
    }

    void readsUploadsByTheirContent() {
        QFETCH(QByteArray, upload);
        QFETCH(int, shortest);
        QFETCH(int, longest);
        QFETCH(QString, error);
        SpaceProcess space;
        const QJsonObject body = dataMessage(runInputs(uploadOne(space, upload)));
        const HttpReply reply =
            space.post("/run/run", "application/json", QJsonDocument(body).toJson());
        if (!error.isEmpty()) {
            QCOMPARE(reply.status, 500);
            QCOMPARE(reply.json()["error"].toString(), error);
            QCOMPARE(space.get("/config").status, 200);
            return;
        }
        QCOMPARE(reply.status, 200);
        const QString path = reply.json()["data"][0]["name"].toString();
        const Pcm16 echoed = wav::decode(space.get("/file=" + path).body);
        const qsizetype samples = echoed.samples.size();
        QVERIFY2(samples >= shortest - 1 && samples <= longest + 1,
                 qPrintable(QString::number(samples)));
        const auto [low, high] = std::minmax_element(echoed.samples.begin(), echoed.samples.end());
        QVERIFY(*high > 5000 && *low < -5000);
    }

    void jobsTakeTheirTurnInOrder() {
        SpaceProcess space({"--generate-ms", "300"});
        const QString path = uploadOne(space, speech);
        QueueClient first(space);
        holdEngine(first, QStringLiteral("one two three"));

        // The second job's data is asked for at once, and in; it waits while the first one
        // holds the engine.
        QueueClient second(space);
        QCOMPARE(second.next()["msg"].toString(), "send_hash");
        second.send(hashMessage());
        const QJsonObject waiting = second.next();
        QCOMPARE(waiting["msg"].toString(), "estimation");
        QCOMPARE(waiting["rank"].toInt(), 1);
        QCOMPARE(waiting["queue_size"].toInt(), 2);
        QCOMPARE(second.next()["msg"].toString(), "send_data");
        second.send(dataMessage(runInputs(path)));

        QJsonObject firstDone;
        do
            firstDone = first.next();
        while (firstDone["msg"] == QLatin1String("process_generating"));
        QCOMPARE(firstDone["msg"].toString(), "process_completed");
        QCOMPARE(firstDone["output"].toObject()["data"][1].toString(), "one two three");

        const QJsonObject moved = second.next();
        QCOMPARE(moved["msg"].toString(), "estimation");
        QCOMPARE(moved["rank"].toInt(), 0);
        QCOMPARE(moved["queue_size"].toInt(), 1);
        QCOMPARE(second.next()["msg"].toString(), "process_starts");
        QJsonObject done;
        do
            done = second.next();
        while (done["msg"] == QLatin1String("process_generating"));
        QCOMPARE(done["msg"].toString(), "process_completed");
        QCOMPARE(done["success"], QJsonValue(true));
        QVERIFY(second.waitClosed());
    }

    void aFullQueueTurnsJobsAway() {
        SpaceProcess space({"--queue-size", "1"});
        QueueClient holder(space);
        QCOMPARE(holder.next()["msg"].toString(), "send_hash");
        holder.send(hashMessage());
        QCOMPARE(holder.next()["msg"].toString(), "estimation");
        QCOMPARE(holder.next()["msg"].toString(), "send_data");

        QueueClient turnedAway(space);
        QCOMPARE(turnedAway.next()["msg"].toString(), "send_hash");
        turnedAway.send(hashMessage());
        QCOMPARE(turnedAway.next()["msg"].toString(), "queue_full");
        QVERIFY(turnedAway.waitClosed());

        // Once the holder is done, there is room again.
        holder.send(dataMessage(runInputs(uploadOne(space, speech))));
        QCOMPARE(holder.next()["msg"].toString(), "process_starts");
        QCOMPARE(holder.next()["msg"].toString(), "process_completed");
        QVERIFY(holder.waitClosed());
        const QList<QJsonObject> later =
            runQueued(space, dataMessage(runInputs(uploadOne(space, speech))));
        QCOMPARE(later.last()["success"], QJsonValue(true));
    }

    void aClientThatLeavesGivesUpItsPlace_data() {
        QTest::addColumn<bool>("overHttp");
        QTest::newRow("queue socket") << false;
        QTest::newRow("plain HTTP request") << true;
    }

    void aClientThatLeavesGivesUpItsPlace() {
        QFETCH(bool, overHttp);
        SpaceProcess space({"--queue-size", "2", "--generate-ms", "5000"});
        const QString path = uploadOne(space, speech);
        QueueClient holder(space);
        holdEngine(holder, QStringLiteral("hold on"));

        // The second place is taken by a client that then goes away.
        std::optional<QueueClient> leaver;
        QTcpSocket request;
        if (overHttp) {
            const QByteArray body = QJsonDocument(dataMessage(runInputs(path))).toJson();
            request.connectToHost(QHostAddress::LocalHost, space.port());
            QVERIFY(request.waitForConnected());
            request.write(
                "POST /run/run HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(space.port()) +
                "\r\n"
                "Content-Type: application/json\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n\r\n" + body);
            QVERIFY(request.waitForBytesWritten());
        } else {
            leaver.emplace(space);
            QCOMPARE(leaver->next()["msg"].toString(), "send_hash");
            leaver->send(hashMessage());
            QCOMPARE(leaver->next()["rank"].toInt(), 1);
        }
        QueueClient probe(space);
        QCOMPARE(probe.next()["msg"].toString(), "send_hash");
        probe.send(hashMessage());
        QCOMPARE(probe.next()["msg"].toString(), "queue_full");

        if (overHttp)
            request.abort();
        else
            leaver.reset();
        QueueClient next(space);
        QCOMPARE(next.next()["msg"].toString(), "send_hash");
        next.send(hashMessage());
        const QJsonObject waiting = next.next();
        QCOMPARE(waiting["msg"].toString(), "estimation");
        QCOMPARE(waiting["rank"].toInt(), 1);
        QCOMPARE(waiting["queue_size"].toInt(), 2);
    }

    void servesOnlyItsOwnFiles() {
        SpaceProcess space;
        const QByteArray content = makeWav(16000, 1, 10, [](int f, int) { return qint16(f); });
        const QString path = uploadOne(space, content);
        QVERIFY(!path.isEmpty());
        const QString folder = QFileInfo(path).path();

        QTemporaryDir outside;
        const QString toSystem = outside.filePath("system");
        const QString toStored = outside.filePath("stored");
        QVERIFY(QFile::link("/etc/hostname", toSystem));
        QVERIFY(QFile::link(path, toStored));
        const QString stranger = folder + "/stranger.wav";
        QFile strangerFile(stranger);
        QVERIFY(strangerFile.open(QIODevice::WriteOnly));
        strangerFile.write(content);
        strangerFile.close();
        // A stored file swapped for a link to a system file.
        const QString swapped = uploadOne(space, content);
        QVERIFY(QFile::remove(swapped));
        QVERIFY(QFile::link("/etc/hostname", swapped));

        const QList<QByteArray> targets{
            "/file=/etc/hostname",
            "/file=" + folder.toUtf8() + "/../../../etc/hostname",
            "/file=" + folder.toUtf8() + "/%2e%2e/%2e%2e/%2e%2e/etc/hostname",
            "/file=" + folder.toUtf8() + "/../" + QFileInfo(folder).fileName().toUtf8() + "/" +
                QFileInfo(path).fileName().toUtf8(),
            "/file=" + toSystem.toUtf8(),
            "/file=" + toStored.toUtf8(),
            "/file=" + stranger.toUtf8(),
            "/file=" + swapped.toUtf8(),
            "/file=" + folder.toUtf8(),
            "/file=",
            "/file=relative/blob",
        };
        for (const QByteArray& target : targets) {
            const HttpReply reply = space.rawGet(target);
            QVERIFY2(reply.status == 404, target.constData());
            checkJsonError(reply);
        }

        const HttpReply served = space.rawGet("/file=" + path.toUtf8());
        QCOMPARE(served.status, 200);
        QCOMPARE(served.contentType, QByteArray("audio/wav"));
        QCOMPARE(served.body, content);
    }

    void malformedRequestsGetJsonErrors_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");

        const QByteArray form = "multipart/form-data; boundary=XyZ";
        QTest::newRow("upload that is not multipart")
            << QByteArray("POST") << "/upload" << QByteArray("text/plain") << QByteArray("x")
            << 400;
        QTest::newRow("multipart without boundary")
            << QByteArray("POST") << "/upload" << QByteArray("multipart/form-data")
            << QByteArray("--XyZ--\r\n") << 400;
        QTest::newRow("multipart never closed")
            << QByteArray("POST") << "/upload" << form
            << QByteArray("--XyZ\r\nContent-Disposition: form-data; name=\"files\"; "
                          "filename=\"a\"\r\n\r\nabc")
            << 400;
        QTest::newRow("multipart without a files part")
            << QByteArray("POST") << "/upload" << form
            << QByteArray("--XyZ\r\nContent-Disposition: form-data; name=\"other\"\r\n\r\n"
                          "abc\r\n--XyZ--\r\n")
            << 400;
        QTest::newRow("run with broken JSON")
            << QByteArray("POST") << "/run/run" << QByteArray("application/json")
            << QByteArray("{\"data\": [") << 400;
        QTest::newRow("run without a data list")
            << QByteArray("POST") << "/run/run" << QByteArray("application/json")
            << QByteArray("{\"data\": 5, \"fn_index\": 0}") << 400;
        QTest::newRow("reset with broken JSON")
            << QByteArray("POST") << "/reset" << QByteArray("application/json") << QByteArray("[1")
            << 400;
        QTest::newRow("queue without a WebSocket")
            << QByteArray("GET") << "/queue/join" << QByteArray() << QByteArray() << 426;
        QTest::newRow("unknown path")
            << QByteArray("GET") << "/nothing" << QByteArray() << QByteArray() << 404;
    }

    void malformedRequestsGetJsonErrors() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        SpaceProcess space;

        const HttpReply reply =
            method == "GET" ? space.get(path) : space.post(path, contentType, body);
        QCOMPARE(reply.status, status);
        checkJsonError(reply);
        QCOMPARE(space.get("/config").status, 200);
    }

    void uploadsHaveASizeLimit() {
        SpaceProcess space;
        const HttpReply tooLarge = space.upload({QByteArray(21 * 1024 * 1024, 'a')});
        QCOMPARE(tooLarge.status, 413);
        checkJsonError(tooLarge);

        // Several files together count against the limit, each on its own does not.
        const QByteArray half(11 * 1024 * 1024, 'b');
        QCOMPARE(space.upload({half, half}).status, 413);
        const HttpReply one = space.upload({half});
        QCOMPARE(one.status, 200);
        QCOMPARE(space.get("/file=" + one.json()[0].toString()).body, half);
    }

    void plainHttpRunsWithoutTheQueue() {
        SpaceProcess space({"--no-queue"});
        const QJsonObject config = space.get("/config").json().object();
        QCOMPARE(config["enable_queue"], QJsonValue(false));
        QCOMPARE(config["dependencies"][0]["queue"], QJsonValue(false));

        const QJsonObject body = dataMessage(runInputs(uploadOne(space, speech)));
        const HttpReply reply =
            space.post("/run/run", "application/json", QJsonDocument(body).toJson());
        QCOMPARE(reply.status, 200);
        const QJsonObject result = reply.json().object();
        QVERIFY(result["duration"].isDouble());
        QVERIFY(result["average_duration"].isDouble());
        checkEchoedSpeech(space, result["data"][0]);

        const QJsonObject broken = dataMessage(runInputs(uploadOne(space, "RIFF....WAVEjunk")));
        const HttpReply failed =
            space.post("/run/run", "application/json", QJsonDocument(broken).toJson());
        QCOMPARE(failed.status, 500);
        QCOMPARE(failed.json()["error"].toString(), "The WAV file has no audio data.");

        const HttpReply reset =
            space.post("/reset", "application/json",
                       QJsonDocument(QJsonObject{{"fn_index", 0}, {"session_hash", "x"}}).toJson());
        QCOMPARE(reset.status, 200);
    }

    void callsByFnIndexRunThroughRunPredict() {
        SpaceProcess space({"--no-queue"});
        // dataMessage names fn_index 0, the seven inputs of "/run".
        const QJsonObject body = dataMessage(runInputs(uploadOne(space, speech)));
        const HttpReply reply =
            space.post("/run/predict", "application/json", QJsonDocument(body).toJson());
        QCOMPARE(reply.status, 200);
        checkEchoedSpeech(space, reply.json()["data"][0]);

        for (const QJsonValue& index : {QJsonValue(7), QJsonValue(0.5), QJsonValue("0")}) {
            QJsonObject wrong = body;
            wrong["fn_index"] = index;
            const HttpReply refused =
                space.post("/run/predict", "application/json", QJsonDocument(wrong).toJson());
            QCOMPARE(refused.status, 400);
            QCOMPARE(refused.json()["error"].toString(),
                     "There is no endpoint with this fn_index.");
        }
    }
};

QTEST_GUILESS_MAIN(SpaceServerTest)
#include "space_server_test.moc"
