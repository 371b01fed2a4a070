#include "client/settings.h"
#include "tests/client/fixtures.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>

using namespace std::chrono_literals;
using Step = TestServer::Step;

namespace {

QJsonObject msg(const QString& kind, QJsonObject fields = {}) {
    fields.insert("msg", kind);
    return fields;
}

QJsonObject completed(const QJsonArray& data) {
    return msg(
        "process_completed",
        {{"success", true}, {"output", QJsonObject{{"data", data}, {"average_duration", 1.5}}}});
}

std::shared_ptr<gradio::Client> connectTo(TestServer& server) {
    return await(gradio::client(server.address()));
}

// Runs predict and returns its failure (or nothing when it yielded).
std::optional<Failure> predictFailure(gradio::Client& handle, const QVariant& endpoint,
                                      const QVariantList& data) {
    try {
        await(handle.predict(endpoint, data));
    } catch (const Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

} // namespace

class JobTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        gradio::settings::setRequestLimit(2s);
        gradio::settings::setJobLimit(3s);
    }

    void queuedJobRunsStepByStep() {
        TestServer server;
        server.serveSpace(spaceConfig(), spaceInfo());
        server.setQueueScript(
            {TestServer::send(msg("send_hash")), TestServer::expect(),
             TestServer::send(
                 msg("estimation", {{"rank", 1}, {"queue_size", 2}, {"rank_eta", 3.5}})),
             TestServer::send(msg("send_data")), TestServer::expect(),
             TestServer::send(msg("process_starts", {{"rank", 2}})),
             TestServer::send(msg("log", {{"log", "loading model"}, {"level", "info"}})),
             TestServer::send(msg("progress", {{"progress_data", QJsonArray{0.5}}})),
             TestServer::send(completed(
                 {QJsonObject{{"name", "/tmp/out.wav"}, {"is_file", true}, {"data", QJsonValue()}},
                  "hello"})),
             TestServer::hold()});
        auto handle = connectTo(server);
        EventLog log;
        const QJsonObject result =
            await(handle->predict("/run", {"S2ST", QVariant::fromValue(wavFile())},
                                  [&log](gradio::Job& job) { log.listen(job); }));

        QCOMPARE(log.summary(), QStringList({"status:pending", "status:pending", "status:pending",
                                             "log", "status:pending", "data", "status:complete"}));
        const QJsonObject estimation = log.events[1];
        QCOMPARE(estimation.value("size").toInt(), 2);
        QCOMPARE(estimation.value("position").toInt(), 1);
        QCOMPARE(estimation.value("eta").toDouble(), 3.5);
        QCOMPARE(log.events[2].value("position").toInt(), 0);
        QCOMPARE(log.events[3].value("log").toString(), "loading model");
        QVERIFY(!log.events[3].contains("time"));
        for (const QJsonObject& event : log.events) {
            QCOMPARE(event.value("endpoint").toString(), "/run");
            QCOMPARE(event.value("fn_index").toInt(), 0);
            if (event.value("type") == "status")
                QCOMPARE(event.value("queue").toBool(), true);
        }
        QCOMPARE(log.events.last().value("eta").toDouble(), 1.5);

        QCOMPARE(server.sockets.size(), 1);
        const auto& sent = server.sockets[0].received;
        QCOMPARE(sent.size(), 2);
        const QJsonObject hashMessage{{"fn_index", 0}, {"session_hash", handle->session_hash()}};
        QCOMPARE(sent[0], hashMessage);
        QCOMPARE(sent[1].value("session_hash").toString(), handle->session_hash());
        QCOMPARE(sent[1].value("fn_index").toInt(), 0);
        QVERIFY(!sent[1].contains("event_data"));
        QCOMPARE(sent[1].value("data").toArray(),
                 QJsonArray({"S2ST", QJsonObject{{"is_file", true},
                                                 {"name", "/tmp/uploads/0/blob"},
                                                 {"data", QJsonValue()}}}));

        QCOMPARE(result.value("type").toString(), "data");
        const QJsonArray outputs = result.value("data").toArray();
        QCOMPARE(outputs[0].toObject().value("data").toString(),
                 server.address() + "/file=/tmp/out.wav");
        QCOMPARE(outputs[1].toString(), "hello");
        QTRY_VERIFY(server.sockets[0].disconnected);
        QVERIFY(server.sockets[0].closedByClient);
    }

    void httpPath_data() {
        QTest::addColumn<QVariant>("endpoint");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("label");
        QTest::newRow("name, 200")
            << QVariant("/echo") << 200 << QByteArray("/run/echo") << "/echo";
        QTest::newRow("number, 200")
            << QVariant(1) << 200 << QByteArray("/run/predict") << "/predict";
        QTest::newRow("201 is an error")
            << QVariant("/echo") << 201 << QByteArray("/run/echo") << "/echo";
        QTest::newRow("500") << QVariant("/echo") << 500 << QByteArray("/run/echo") << "/echo";
    }
    void httpPath() {
        QFETCH(QVariant, endpoint);
        QFETCH(int, status);
        QFETCH(QByteArray, path);
        QFETCH(QString, label);
        TestServer server;
        server.serveSpace(spaceConfig(), spaceInfo());
        const QJsonObject reply =
            status == 200 ? QJsonObject{{"data", QJsonArray{"x"}}, {"average_duration", 0.25}}
                          : QJsonObject{{"error", "the model fell over"}};
        server.route("POST", path, TestServer::json(reply, status));
        auto handle = connectTo(server);

        auto job = handle->submit(endpoint, {"x"});
        const auto ended = runEnd(*job);
        EventLog log;
        log.listen(*job);
        QTRY_VERIFY(*ended);

        QCOMPARE(server.requestsTo(path).size(), 1);
        const QJsonObject sent = QJsonDocument::fromJson(server.requestsTo(path)[0].body).object();
        QCOMPARE(sent.value("session_hash").toString(), handle->session_hash());
        QCOMPARE(sent.value("data").toArray(), QJsonArray{"x"});
        QVERIFY(server.sockets.isEmpty());
        for (const QJsonObject& event : log.events) {
            QCOMPARE(event.value("endpoint").toString(), label);
            if (event.value("type") == "status")
                QCOMPARE(event.value("queue").toBool(), false);
        }
        if (status == 200) {
            QCOMPARE(log.summary(), QStringList({"status:pending", "data", "status:complete"}));
            QCOMPARE(log.events.last().value("eta").toDouble(), 0.25);
        } else {
            QCOMPARE(log.summary(), QStringList({"status:pending", "status:error"}));
            QCOMPARE(log.events.last().value("message").toString(), "the model fell over");
        }
    }

    void queueChoice_data() {
        QTest::addColumn<QJsonValue>("queue");
        QTest::addColumn<bool>("enableQueue");
        QTest::addColumn<bool>("queued");
        QTest::newRow("true") << QJsonValue(true) << false << true;
        QTest::newRow("null follows enable_queue on") << QJsonValue() << true << true;
        QTest::newRow("null follows enable_queue off") << QJsonValue() << false << false;
        QTest::newRow("missing means HTTP") << QJsonValue(QJsonValue::Undefined) << true << false;
    }
    void queueChoice() {
        QFETCH(QJsonValue, queue);
        QFETCH(bool, enableQueue);
        QFETCH(bool, queued);
        TestServer server;
        QJsonObject config = spaceConfig();
        QJsonArray dependencies = config.value("dependencies").toArray();
        QJsonObject run = dependencies[0].toObject();
        run.remove("queue");
        if (!queue.isUndefined())
            run.insert("queue", queue);
        dependencies[0] = run;
        config.insert("dependencies", dependencies);
        config.insert("enable_queue", enableQueue);
        server.serveSpace(config, spaceInfo());
        server.route("POST", "/run/run", TestServer::json(QJsonObject{{"data", QJsonArray{1}}}));
        server.setQueueScript({TestServer::send(msg("send_data")), TestServer::expect(),
                               TestServer::send(completed({1}))});
        auto handle = connectTo(server);
        QCOMPARE(await(handle->predict("/run", {})).value("data").toArray(), QJsonArray{1});
        QCOMPARE(server.sockets.size(), queued ? 1 : 0);
        QCOMPARE(server.requestsTo("/run/run").size(), queued ? 0 : 1);
    }

    void queueEndings_data() {
        QTest::addColumn<QList<Step>>("script");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Cause>("cause");
        const QList<Step> start{TestServer::send(msg("send_data")), TestServer::expect()};
        QTest::newRow("queue full")
            << QList<Step>{TestServer::send(msg("queue_full", {{"success", false}})),
                           TestServer::hold()}
            << "This application is too busy. Keep trying!" << Cause::QueueFull;
        QTest::newRow("server error")
            << start + QList<Step>{TestServer::send(msg(
                                       "process_completed",
                                       {{"success", false},
                                        {"output", QJsonObject{{"error", "CUDA out of memory"}}}})),
                                   TestServer::hold()}
            << "CUDA out of memory" << Cause::Server;
        QTest::newRow("failure without a message")
            << start + QList<Step>{TestServer::send(
                                       msg("process_completed",
                                           {{"success", false}, {"output", QJsonObject{}}})),
                                   TestServer::hold()}
            << "The job failed on the server without a message." << Cause::Unusable;
        QTest::newRow("generating failed")
            << start + QList<Step>{TestServer::send(
                                       msg("process_generating",
                                           {{"success", false},
                                            {"output", QJsonObject{{"error", "stream broke"}}}})),
                                   TestServer::hold()}
            << "stream broke" << Cause::Server;
        QTest::newRow("clean close before completion")
            << start + QList<Step>{TestServer::close()}
            << "The queue closed the connection before the job completed." << Cause::ConnectionLost;
        QTest::newRow("dropped connection") << start + QList<Step>{TestServer::drop()}
                                            << "Connection errored out." << Cause::ConnectionLost;
        QTest::newRow("silent queue")
            << start + QList<Step>{TestServer::hold()} << "The queue sent nothing for 0.3 s."
            << Cause::ConnectionLost;
    }
    void queueEndings() {
        QFETCH(QList<Step>, script);
        QFETCH(QString, message);
        QFETCH(Cause, cause);
        TestServer server;
        server.serveSpace(spaceConfig(), spaceInfo());
        server.setQueueScript(script);
        auto handle = connectTo(server);
        gradio::settings::setJobLimit(300ms);
        const std::optional<Failure> failure = predictFailure(*handle, "/run", {"x"});
        gradio::settings::setJobLimit(3s);
        QVERIFY(failure);
        QCOMPARE(failure->detail(), message);
        QCOMPARE(failure->cause(), cause);
        QTRY_VERIFY(server.sockets.value(0).disconnected);
    }

    void queueHandshakeWithoutAnswer() {
        // Opening the queue is one request: it gets the request limit, not the job's.
        TestServer server;
        server.serveSpace(spaceConfig(), spaceInfo());
        server.routeUpgrades = true;
        server.route("GET", "/queue/join", TestServer::Response{200, {}, {}, true});
        auto handle = connectTo(server);
        gradio::settings::setRequestLimit(300ms);
        const std::optional<Failure> failure = predictFailure(*handle, "/run", {"x"});
        gradio::settings::setRequestLimit(2s);
        QCOMPARE(server.requestsTo("/queue/join").size(), 1);
        QVERIFY(failure);
        QCOMPARE(failure->detail(), "The queue sent nothing for 0.3 s.");
    }

    void refusedUpgradeEndsAtOnce_data() {
        QTest::addColumn<TestServer::Response>("answer");
        QTest::addColumn<QString>("cause"); // a part of the error text
        QTest::newRow("forbidden") << TestServer::json(QJsonObject{{"detail", "no"}}, 403) << "403";
        QTest::newRow("method not allowed (Gradio 4)")
            << TestServer::json(QJsonObject{{"detail", "Method Not Allowed"}}, 405) << "405";
        QTest::newRow("proxy that does not upgrade")
            << TestServer::Response{200, "<html>proxy</html>"} << "200";
        TestServer::Response wrongKey{101, {}};
        wrongKey.headers = {{"Upgrade", "websocket"},
                            {"Connection", "Upgrade"},
                            {"Sec-WebSocket-Accept", "d3JvbmcgYWNjZXB0IGtleQ=="}};
        QTest::newRow("wrong accept key") << wrongKey << "Accept";
    }
    void refusedUpgradeEndsAtOnce() {
        QFETCH(TestServer::Response, answer);
        QFETCH(QString, cause);
        TestServer server;
        server.serveSpace(spaceConfig(), spaceInfo());
        server.routeUpgrades = true;
        server.route("GET", "/queue/join", answer);
        auto handle = connectTo(server);
        gradio::settings::setRequestLimit(10s);
        QElapsedTimer clock;
        clock.start();
        const std::optional<Failure> failure = predictFailure(*handle, "/run", {"x"});
        gradio::settings::setRequestLimit(2s);
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        const QString message = failure->detail();
        QVERIFY2(message.startsWith("The queue could not be joined: ") && message.contains(cause),
                 qPrintable(message));
    }

    void oversizedQueueMessageEndsJob() {
        TestServer server;
        server.serveSpace(spaceConfig(), spaceInfo());
        // The cap made small, so that going past it takes no time.
        gradio::settings::setCaps(8 << 20, 1 << 20, 100 << 20);
        const QString huge(2 << 20, 'x');
        server.setQueueScript({TestServer::send(msg("send_data")), TestServer::expect(),
                               TestServer::send(completed({huge})), TestServer::hold()});
        auto handle = connectTo(server);
        const std::optional<Failure> failure = predictFailure(*handle, "/run", {"x"});
        gradio::settings::setCaps(8 << 20, 32 << 20, 100 << 20);
        QCOMPARE(failure->detail(), "The queue sent a message larger than 1 MB.");
    }

    void generatingUpdates() {
        TestServer server;
        server.serveSpace(spaceConfig(), spaceInfo());
        const auto generating = [](const QString& text) {
            return TestServer::send(
                msg("process_generating", {{"success", true},
                                           {"average_duration", 0.5},
                                           {"output", QJsonObject{{"data", QJsonArray{text}}}}}));
        };
        server.setQueueScript({TestServer::send(msg("send_data")), TestServer::expect(),
                               generating("a"), generating("ab"),
                               TestServer::send(completed({"abc"})), TestServer::hold()});
        auto handle = connectTo(server);
        EventLog log;
        const QJsonObject result =
            await(handle->predict("/run", {}, [&log](gradio::Job& job) { log.listen(job); }));
        QCOMPARE(log.summary(),
                 QStringList({"status:pending", "status:generating", "data", "status:generating",
                              "data", "data", "status:complete"}));
        QCOMPARE(log.events[1].value("eta").toDouble(), 0.5);
        QVERIFY(log.events[1].value("message").isNull());
        QCOMPARE(log.events[2].value("data").toArray(), QJsonArray{"a"});
        QCOMPARE(result.value("data").toArray(), QJsonArray{"abc"});
    }

    void httpRequestWithoutAnswer() {
        TestServer server;
        server.serveSpace(spaceConfig(), spaceInfo());
        server.route("POST", "/run/echo", TestServer::Response{200, {}, {}, true});
        auto handle = connectTo(server);
        gradio::settings::setJobLimit(300ms);
        const std::optional<Failure> failure = predictFailure(*handle, "/echo", {"x"});
        gradio::settings::setJobLimit(3s);
        QVERIFY2(failure->detail().startsWith("Connection errored out"),
                 qPrintable(failure->detail()));
        QCOMPARE(failure->cause(), Cause::ConnectionLost);
    }

    void nameWithoutSlash() {
        // Found by its fn_index, but the description is filed under "/echo": no normalisation
        // by return component, only file records become addresses.
        TestServer server;
        server.serveSpace(spaceConfig(), spaceInfo());
        const QJsonObject record{{"is_file", true}, {"name", "/tmp/o.wav"}, {"data", QJsonValue()}};
        server.route("POST", "/run/echo",
                     TestServer::json(QJsonObject{{"data", QJsonArray{record, "text"}}}));
        auto handle = connectTo(server);
        auto job = handle->submit("echo", {});
        const auto ended = runEnd(*job);
        EventLog log;
        log.listen(*job);
        QTRY_VERIFY(*ended);
        QCOMPARE(server.requestsTo("/run/echo").size(), 1);
        QCOMPARE(log.events.value(1).value("endpoint").toString(), "echo");
        const QJsonArray outputs = log.events.value(1).value("data").toArray();
        QCOMPARE(outputs[0].toObject().value("data").toString(),
                 server.address() + "/file=/tmp/o.wav");
        QCOMPARE(outputs[1], QJsonValue("text"));
    }

    void statusAfterCompletionIsDropped() {
        TestServer server;
        server.serveSpace(spaceConfig(), spaceInfo());
        server.setQueueScript({TestServer::send(msg("send_data")), TestServer::expect(),
                               TestServer::send(completed({"done"})),
                               TestServer::send(msg("estimation", {{"rank", 4}})),
                               TestServer::send(msg("progress")), TestServer::hold()});
        auto handle = connectTo(server);
        auto job = handle->submit("/run", {});
        const auto ended = runEnd(*job);
        EventLog log;
        log.listen(*job);
        QTRY_VERIFY(*ended);
        QCOMPARE(log.summary(), QStringList({"status:pending", "data", "status:complete"}));
    }

    void cancelEndsQueuedJob() {
        TestServer server;
        server.serveSpace(spaceConfig(), spaceInfo());
        server.setQueueScript({TestServer::send(msg("send_hash")), TestServer::expect(),
                               TestServer::send(msg("estimation", {{"rank", 3}})),
                               TestServer::hold()});
        auto handle = await(gradio::client(server.address(), {"secret-token"}));
        auto job = handle->submit("/run", {});
        const auto ended = runEnd(*job);
        EventLog log;
        log.listen(*job);
        QTRY_COMPARE(log.events.size(), 2);
        await(job->cancel());

        QCOMPARE(log.summary(),
                 QStringList({"status:pending", "status:pending", "status:complete"}));
        QCOMPARE(log.events.last().value("queue").toBool(), false);
        QTRY_VERIFY(server.sockets[0].disconnected);
        QVERIFY(server.sockets[0].closedByClient);
        const auto resets = server.requestsTo("/reset");
        QCOMPARE(resets.size(), 1);
        const QJsonObject reset{{"fn_index", 0}, {"session_hash", handle->session_hash()}};
        QCOMPARE(QJsonDocument::fromJson(resets[0].body).object(), reset);
        QVERIFY(!resets[0].headers.contains("authorization"));
        QTRY_VERIFY(*ended);
        QCOMPARE(log.events.size(), 3);
    }

    void resultAfterCompleteStatus() {
        // On the HTTP path a cancel does not stop the request: its data arrives after the
        // "complete" status of the cancel, and is still the result.
        TestServer server;
        server.serveSpace(spaceConfig(), spaceInfo());
        TestServer::Response reply = TestServer::json(QJsonObject{{"data", QJsonArray{"late"}}});
        reply.delayMs = 200;
        server.route("POST", "/run/echo", reply);
        auto handle = connectTo(server);
        auto job = handle->submit("/echo", {});
        auto result = gradio::awaitResult(job);
        QTRY_COMPARE(server.requestsTo("/run/echo").size(), 1);
        await(job->cancel());
        QCOMPARE(await(std::move(result)).value("data").toArray(), QJsonArray{"late"});
    }

    void hashOnOpenForOldServers_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("sendsHash");
        QTest::newRow("3.5.9") << "3.5.9" << true;
        QTest::newRow("3.6") << "3.6" << false;
    }
    void hashOnOpenForOldServers() {
        QFETCH(QString, version);
        QFETCH(bool, sendsHash);
        TestServer server;
        QJsonObject info = spaceInfo();
        server.serveSpace(spaceConfig(version), info);
        // The API description of an older server comes from the description service: here the
        // same server.
        server.route("POST", "/api", TestServer::json(info));
        qputenv("ZARNU_API_INFO", server.address().toUtf8());
        server.setQueueScript({TestServer::expect(), TestServer::send(msg("send_data")),
                               TestServer::expect(), TestServer::send(completed({"ok"}))});
        auto handle = connectTo(server);
        auto job = handle->submit("/run", {});
        const auto ended = runEnd(*job);
        if (sendsHash) {
            QTRY_VERIFY(*ended);
            const QJsonObject hash{{"hash", handle->session_hash()}};
            QCOMPARE(server.sockets[0].received.value(0), hash);
        } else {
            QTRY_COMPARE(server.sockets.size(), 1);
            // Fixed: the hash would be the first message, sent as the socket opens; nothing
            // follows it here, as the server waits for that first message.
            QTest::qWait(200);
            QVERIFY(server.sockets[0].received.isEmpty());
        }
        qunsetenv("ZARNU_API_INFO");
    }

    void failedUploadEndsJob() {
        TestServer server;
        server.serveSpace(spaceConfig(), spaceInfo());
        server.route("POST", "/upload",
                     TestServer::json(QJsonObject{{"detail", "File too large."}}, 413));
        auto handle = connectTo(server);
        const std::optional<Failure> failure =
            predictFailure(*handle, "/run", {"x", QVariant::fromValue(wavFile())});
        // The cause reaches the job's failure: the status and the server's own words.
        QVERIFY2(failure->detail().startsWith("The upload failed with status 413") &&
                     failure->detail().endsWith(": File too large."),
                 qPrintable(failure->detail()));
        QVERIFY(server.sockets.isEmpty());
    }

    void emitterRules() {
        TestServer server;
        server.serveSpace(spaceConfig(), spaceInfo());
        server.route("POST", "/run/echo", TestServer::json(QJsonObject{{"data", QJsonArray{}}}));
        auto handle = connectTo(server);
        auto job = handle->submit("/echo", {});
        const auto ended = runEnd(*job);
        QStringList calls;
        const gradio::Listener twice = [&calls](const QJsonObject& e) {
            calls.append("twice:" + e.value("stage").toString());
        };
        const gradio::Listener adder = [&](const QJsonObject& e) {
            if (e.value("stage") == "pending")
                job->on("status", [&calls](const QJsonObject& late) {
                    calls.append("late:" + late.value("stage").toString());
                });
        };
        job->on("status", twice).on("status", twice).on("status", adder);
        QVERIFY(calls.isEmpty()); // nothing during submit or right after it
        QTRY_VERIFY(*ended);
        QCOMPARE(calls, QStringList({"twice:pending", "twice:pending", "twice:complete",
                                     "twice:complete", "late:complete"}));
        job->destroy();
    }

    void refusedBeforeAnyRequest() {
        TestServer server;
        server.serveSpace(spaceConfig(), spaceInfo());
        auto handle = connectTo(server);
        const int before = server.requests.size();
        try {
            await(handle->predict("/stream", {}));
            QFAIL("predict on a continuous endpoint ran");
        } catch (const Failure& error) {
            QCOMPARE(error.detail(), "Cannot call predict on this function as it may run "
                                     "forever. Use submit instead");
        }
        try {
            handle->submit("/nothing", {});
            QFAIL("an unknown endpoint was submitted");
        } catch (const Failure& error) {
            QCOMPARE(error.detail(), "There is no endpoint matching that name of fn_index "
                                     "matching that number.");
        }
        QCOMPARE(server.requests.size(), before);
    }
};

QTEST_GUILESS_MAIN(JobTest)
#include "job_test.moc"
