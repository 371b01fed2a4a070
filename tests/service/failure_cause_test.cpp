// Why a translation failed, as the service names it, against scripted hubs and Spaces on
// loopback: a Space the hub reports paused, broken, or asleep past the waking limit, an address
// where no Space answers, a Space that turns the job away, fails it with its own words or none,
// answers with what cannot be used or drops the connection, and languages the Space does not
// offer.
#include "background/detached_task.h"
#include "failure/failure.h"
#include "service/translation_service.h"
#include "tests/client/fixtures.h"
#include "tests/client/test_server.h"
#include "tests/service/scripted_spaces.h"
#include "tests/space/audio_fixture.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QTest>

using Stage = TranslationService::Stage;
using namespace std::chrono_literals;

namespace {

gradio::FileValue recording() {
    return {makeWav(16000, 1, 1600, [](int, int) { return qint16(0); }), "audio/wav", {}};
}

// The cause and the detail of the failure a translation ends with; a translation that succeeds
// fails the test.
std::pair<Cause, QString> failureOf(TranslationService& service, const QString& from,
                                    const QString& to) {
    try {
        await(service.translate(recording(), from, to), 30000);
    } catch (const Failure& error) {
        return {error.cause(), error.detail()};
    }
    throw std::runtime_error("the translation succeeded");
}

// A queue message of the 3.x protocol.
QJsonObject message(const QString& kind, QJsonObject fields = {}) {
    fields.insert("msg", kind);
    return fields;
}

} // namespace

class CauseTest : public QObject {
    Q_OBJECT

private slots:
    // No case leaves work behind once its service is gone.
    void cleanup() {
        qunsetenv("ZARNU_HUB");
        finishBackgroundWork(3s);
        QCOMPARE(detachedTasksRunning(), 0);
    }

    // A Space the hub knows but whose own address does not answer: the hub's stage decides.
    void hubStageNamesTheCause_data() {
        QTest::addColumn<QString>("hubStage");
        QTest::addColumn<Cause>("cause");
        QTest::addColumn<QList<Stage>>("stages");
        QTest::newRow("paused") << "PAUSED" << Cause::Paused
                                << QList<Stage>{Stage::Connecting, Stage::Failed};
        QTest::newRow("runtime error")
            << "RUNTIME_ERROR" << Cause::Broken << QList<Stage>{Stage::Connecting, Stage::Failed};
        QTest::newRow("asleep past the limit")
            << "SLEEPING" << Cause::WakeTimeout
            << QList<Stage>{Stage::Connecting, Stage::Waking, Stage::Failed};
        QTest::newRow("building past the limit")
            << "BUILDING" << Cause::WakeTimeout
            << QList<Stage>{Stage::Connecting, Stage::Building, Stage::Failed};
    }

    void hubStageNamesTheCause() {
        QFETCH(QString, hubStage);
        QFETCH(Cause, cause);
        QFETCH(QList<Stage>, stages);
        TestServer silentSpace;
        TestServer hub;
        scripted_spaces::serveHub(hub, silentSpace, hubStage);

        TranslationService service(nullptr);
        service.setWakeLimit(1500ms);
        service.setTarget({QStringLiteral("owner/demo"), nullptr, QString()});
        QList<Stage> seen;
        connect(&service, &TranslationService::progressChanged, this, [&] {
            if (seen.isEmpty() || seen.last() != service.stage())
                seen.append(service.stage());
        });
        QCOMPARE(failureOf(service, "English", "French").first, cause);
        QCOMPARE(seen, stages);
        QCOMPARE(service.failureCause(), cause);
    }

    // A service that goes while its connection still waits for a sleeping Space: the waiting
    // ends with it, though the hub still answers.
    void aServiceGoneStopsWakingItsSpace() {
        TestServer silentSpace;
        TestServer hub;
        scripted_spaces::serveHub(hub, silentSpace, "SLEEPING");
        {
            TranslationService service(nullptr);
            service.setWakeLimit(300ms);
            service.setTarget({QStringLiteral("owner/demo"), nullptr, QString()});
            QCOMPARE(failureOf(service, "English", "French").first, Cause::WakeTimeout);
        }
        finishBackgroundWork(3s);
        QCOMPARE(detachedTasksRunning(), 0);
    }

    // How the Space answered, or the connection ended, decides the cause: only the Space's own
    // error is the Space's words; the client's words for a broken connection or an answer it
    // cannot use are for the log.
    void spaceAnswersNamesTheCause_data() {
        using Steps = QList<TestServer::Step>;
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<Steps>("queue"); // empty: jobs run over plain HTTP
        QTest::addColumn<QString>("from");
        QTest::addColumn<Cause>("cause");
        QTest::addColumn<QString>("message"); // how the message starts
        QTest::newRow("nothing listens") << QByteArray("none") << Steps{} << "English"
                                         << Cause::Unreachable << "Could not load this space.";
        QTest::newRow("language not offered")
            << QByteArray("ok") << Steps{} << "Klingon" << Cause::Unsupported
            << "This service does not translate from Klingon; choose another language in the "
               "settings.";
        QTest::newRow("the Space's own error over HTTP")
            << QByteArray("error") << Steps{} << "English" << Cause::Server
            << "CUDA out of memory.";
        QTest::newRow("an HTTP answer that is not JSON")
            << QByteArray("not JSON") << Steps{} << "English" << Cause::Unusable
            << "The reply is not JSON";
        QTest::newRow("an answer without speech")
            << QByteArray("no speech") << Steps{} << "English" << Cause::Unusable
            << "Invalid response from Gradio.";

        const Steps start{TestServer::send(message("send_hash")), TestServer::expect(),
                          TestServer::send(message("send_data")), TestServer::expect()};
        const auto completed = [](const QJsonObject& output) {
            return TestServer::send(
                message("process_completed", {{"success", false}, {"output", output}}));
        };
        QTest::newRow("the Space's own error in the queue")
            << QByteArray("ok")
            << start + Steps{completed({{"error", "CUDA out of memory."}}), TestServer::hold()}
            << "English" << Cause::Server << "CUDA out of memory.";
        QTest::newRow("an error without a word")
            << QByteArray("ok") << start + Steps{completed({}), TestServer::hold()} << "English"
            << Cause::Unusable << "The job failed on the server without a message.";
        QTest::newRow("the queue turns the job away")
            << QByteArray("ok")
            << Steps{TestServer::send(message("queue_full", {{"success", false}})),
                     TestServer::hold()}
            << "English" << Cause::QueueFull << "This application is too busy. Keep trying!";
        QTest::newRow("the connection breaks")
            << QByteArray("ok") << start + Steps{TestServer::drop()} << "English"
            << Cause::ConnectionLost << "Connection errored out.";
        QTest::newRow("the queue closes before the end")
            << QByteArray("ok") << start + Steps{TestServer::close()} << "English"
            << Cause::ConnectionLost << "The queue closed the connection before the job completed.";
    }

    void spaceAnswersNamesTheCause() {
        QFETCH(QByteArray, answer);
        QFETCH(QList<TestServer::Step>, queue);
        QFETCH(QString, from);
        QFETCH(Cause, cause);
        QFETCH(QString, message);
        TestServer space;
        scripted_spaces::serveEndpoint(space, "/s2st", 3, QJsonArray{"English"},
                                       QJsonArray{"French"}, {!queue.isEmpty()});
        space.setQueueScript(queue);
        if (answer == "error")
            space.route("POST", "/run/s2st",
                        TestServer::json(QJsonObject{{"error", "CUDA out of memory."}}, 500));
        else if (answer == "not JSON")
            space.route("POST", "/run/s2st", TestServer::Response{502, "<html>Bad gateway</html>"});
        else if (answer == "no speech")
            space.route("POST", "/run/s2st",
                        TestServer::json(QJsonObject{{"data", QJsonArray{QJsonValue(), "Hola"}}}));
        QString address = space.address();
        if (answer == "none") {
            // A port that was just free: nothing answers there.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            address = QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
        }
        TranslationService service(nullptr);
        service.setTarget({address, nullptr, QString()});
        const auto [got, words] = failureOf(service, from, "French");
        QVERIFY2(words.startsWith(message), qPrintable(words));
        QCOMPARE(got, cause);
        QCOMPARE(service.failureCause(), cause);
    }
};

QTEST_MAIN(CauseTest)
#include "failure_cause_test.moc"
