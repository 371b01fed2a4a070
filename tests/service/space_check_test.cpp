// Trying a Space typed under "Other Space…", against Spaces on loopback: one that translates
// speech, one that does not, a closed port, a server that never answers within the time limit,
// and Spaces the hub reports asleep or paused. Each check ends with one sentence, and leaves no
// work behind.
#include "background/detached_task.h"
#include "client/settings.h"
#include "service/space_check.h"
#include "tests/client/test_server.h"
#include "tests/service/scripted_spaces.h"
#include "tests/space/space_process.h"

#include <QTcpServer>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;

class SpaceCheckTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        qunsetenv("ZARNU_HUB");
        gradio::settings::setRequestLimit(30s);
        finishBackgroundWork(3s);
        QCOMPARE(detachedTasksRunning(), 0);
    }

    void saysWhatTheSpaceOffers_data() {
        QTest::addColumn<QString>("space");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<bool>("usable");
        const QString unreachable = QStringLiteral("This Space could not be reached; check the "
                                                   "address.");
        QTest::newRow("translates speech")
            << "local"
            << "This Space offers speech-to-speech translation." << true;
        QTest::newRow("does not translate speech")
            << "predict"
            << "This Space offers no speech-to-speech translation; choose another." << false;
        QTest::newRow("closed port") << "closed" << unreachable << false;
        QTest::newRow("silent past the limit") << "silent" << unreachable << false;
        QTest::newRow("asleep")
            << "SLEEPING"
            << "This Space was asleep and is waking up; it can translate in a few minutes." << true;
        QTest::newRow("paused") << "PAUSED"
                                << "This Space has been paused by its owner; choose another."
                                << false;
    }

    void saysWhatTheSpaceOffers() {
        QFETCH(QString, space);
        QFETCH(QString, verdict);
        QFETCH(bool, usable);
        TestServer server;
        TestServer hub;
        std::unique_ptr<SpaceProcess> local;
        QString reference = server.address();
        if (space == QLatin1String("local")) {
            local = std::make_unique<SpaceProcess>(QStringList{"--engine", "echo"});
            QVERIFY(local->isRunning());
            reference = local->base();
        } else if (space == QLatin1String("predict")) {
            scripted_spaces::serveEndpoint(server, "/predict", 3);
        } else if (space == QLatin1String("closed")) {
            // A port that was just free: nothing answers there.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            reference = QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
        } else if (space == QLatin1String("silent")) {
            TestServer::Response silence;
            silence.silent = true;
            server.route("GET", "/config", silence);
            // The connection, left behind by the check, gives up soon after it.
            gradio::settings::setRequestLimit(1s);
        } else {
            scripted_spaces::serveHub(hub, server, space);
            reference = QStringLiteral("owner/demo");
        }
        SpaceCheck check([] { return QString(); });
        check.setTimeLimit(space == QLatin1String("silent") ? 300ms : 8s);
        check.check(reference);
        QCOMPARE(check.verdict(), "Checking this Space…");
        QVERIFY(check.usable());
        QTRY_VERIFY_WITH_TIMEOUT(check.verdict() != "Checking this Space…", 10000);
        QCOMPARE(check.verdict(), verdict);
        QCOMPARE(check.usable(), usable);
    }

    // A check made while another runs is the one that speaks; clear() silences both.
    void theLastCheckSpeaks() {
        SpaceProcess local({"--engine", "echo"});
        QVERIFY(local.isRunning());
        SpaceCheck check([] { return QString(); });
        check.check(QStringLiteral("http://127.0.0.1:9/"));
        check.check(local.base());
        QTRY_VERIFY_WITH_TIMEOUT(check.verdict() != "Checking this Space…", 10000);
        QCOMPARE(check.verdict(), "This Space offers speech-to-speech translation.");
        // The first check has ended too, and said nothing.
        QTRY_COMPARE(detachedTasksRunning(), 0);
        QCOMPARE(check.verdict(), "This Space offers speech-to-speech translation.");
        check.clear();
        QCOMPARE(check.verdict(), QString());
    }
};

QTEST_GUILESS_MAIN(SpaceCheckTest)
#include "space_check_test.moc"
