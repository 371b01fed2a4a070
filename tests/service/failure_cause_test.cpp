// Why a translation failed, as the service names it, against scripted hubs and Spaces on
// loopback: a Space the hub reports paused, broken, or asleep past the waking limit, an address
// where no Space answers, a Space that turns the job away or fails it with its own words, and
// languages the Space does not offer.
#include "audio_fixture.h"
#include "detached_task.h"
#include "fixtures.h"
#include "scripted_spaces.h"
#include "service_error.h"
#include "test_server.h"
#include "translation_service.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QTest>

using Stage = TranslationService::Stage;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(FailureCause)

namespace {

gradio::FileValue recording() {
    return {makeWav(16000, 1, 1600, [](int, int) { return qint16(0); }), "audio/wav", {}};
}

// The cause and the message of the failure a translation ends with.
std::pair<FailureCause, QString> failureOf(TranslationService& service, const QString& from,
                                           const QString& to) {
    try {
        await(service.translate(recording(), from, to), 30000);
    } catch (const ServiceError& error) {
        return {error.cause(), error.message()};
    }
    return {FailureCause::Other, QStringLiteral("(translated)")};
}

// A hub that knows the Space "owner/demo" at `space`, in the given stage, and is the one the
// client asks.
void serveHub(TestServer& hub, const TestServer& space, const QString& stage) {
    hub.routeJson("/api/spaces/owner/demo/host", QJsonObject{{"host", space.address()}});
    hub.routeJson("/api/spaces/owner/demo",
                  QJsonObject{{"id", "owner/demo"}, {"runtime", QJsonObject{{"stage", stage}}}});
    hub.route("HEAD", "/api/spaces/owner/demo/discussions", TestServer::Response{});
    qputenv("ZARNU_HUB", hub.address().toUtf8());
}

} // namespace

class FailureCauseTest : public QObject {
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
        QTest::addColumn<FailureCause>("cause");
        QTest::addColumn<QList<Stage>>("stages");
        QTest::newRow("paused") << "PAUSED" << FailureCause::Paused
                                << QList<Stage>{Stage::Connecting, Stage::Failed};
        QTest::newRow("runtime error") << "RUNTIME_ERROR" << FailureCause::Broken
                                       << QList<Stage>{Stage::Connecting, Stage::Failed};
        QTest::newRow("asleep past the limit")
            << "SLEEPING" << FailureCause::WakeTimeout
            << QList<Stage>{Stage::Connecting, Stage::Waking, Stage::Failed};
        QTest::newRow("building past the limit")
            << "BUILDING" << FailureCause::WakeTimeout
            << QList<Stage>{Stage::Connecting, Stage::Building, Stage::Failed};
    }

    void hubStageNamesTheCause() {
        QFETCH(QString, hubStage);
        QFETCH(FailureCause, cause);
        QFETCH(QList<Stage>, stages);
        TestServer silentSpace;
        TestServer hub;
        serveHub(hub, silentSpace, hubStage);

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
        serveHub(hub, silentSpace, "SLEEPING");
        {
            TranslationService service(nullptr);
            service.setWakeLimit(300ms);
            service.setTarget({QStringLiteral("owner/demo"), nullptr, QString()});
            QCOMPARE(failureOf(service, "English", "French").first, FailureCause::WakeTimeout);
        }
        finishBackgroundWork(3s);
        QCOMPARE(detachedTasksRunning(), 0);
    }

    void spaceAnswersNamesTheCause_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("from");
        QTest::addColumn<FailureCause>("cause");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing listens")
            << QByteArray("none") << "English" << FailureCause::Unreachable
            << "Could not load this space.";
        QTest::newRow("language not offered")
            << QByteArray("ok") << "Klingon" << FailureCause::Unsupported
            << "This service does not translate from Klingon; choose another language in the "
               "settings.";
        QTest::newRow("the Space's own error")
            << QByteArray("error") << "English" << FailureCause::Server << "CUDA out of memory.";
    }

    void spaceAnswersNamesTheCause() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, from);
        QFETCH(FailureCause, cause);
        QFETCH(QString, message);
        TestServer space;
        scripted_spaces::serveEndpoint(space, "/s2st", 3, QJsonArray{"English"},
                                       QJsonArray{"French"});
        if (answer == "error")
            space.route("POST", "/run/s2st",
                        TestServer::json(QJsonObject{{"error", "CUDA out of memory."}}, 500));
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
        QCOMPARE(words, message);
        QCOMPARE(got, cause);
    }
};

QTEST_MAIN(FailureCauseTest)
#include "failure_cause_test.moc"
