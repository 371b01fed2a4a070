// The app's own local Space: started when first needed, with a fresh secret each time, started
// again after it is killed (also in the middle of a job, which then says so), failures to start
// said in words, and gone when the app quits or is killed.
#include "failure/failure.h"
#include "service/local_space.h"
#include "service/translation_service.h"
#include "tests/client/fixtures.h"
#include "tests/space/audio_fixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>
#include <csignal>
#include <optional>

namespace {

const QStringList echoArguments{"--engine", "echo", "--port", "0"};

// The status of GET address + path, 0 when nothing answers.
int statusOf(const QString& address, const QString& path) {
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(address + path)));
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        done.wait(10000);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return status;
}

// True while the process runs; one that has ended but is not yet reaped counts as gone.
bool processExists(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    return !text.mid(text.lastIndexOf(')') + 1).trimmed().startsWith('Z');
}

// What /proc shows of the process: "cmdline" or "environ".
QByteArray procFile(qint64 pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

gradio::FileValue tone() {
    return {makeWav(16000, 1, 8000, [](int frame, int) { return qint16(frame % 64 * 200); }),
            QStringLiteral("audio/wav"),
            {}};
}

// A job in the queue of a Space started with --generate-ms that takes the engine and keeps it
// while it gives out the words of its text, so that the next job waits in line behind it.
class EngineHolder {
public:
    EngineHolder(const QString& address, const QString& secret) {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            const QString kind = QJsonDocument::fromJson(text.toUtf8())["msg"].toString();
            if (kind == QLatin1String("send_hash"))
                m_socket.sendTextMessage(R"({"fn_index": 0, "session_hash": "holder"})");
            if (kind == QLatin1String("send_data"))
                m_socket.sendTextMessage(R"json({"fn_index": 0, "session_hash": "holder", )json"
                                         R"json("data": ["T2TT (Text to Text translation)", )json"
                                         R"json("file", null, null, "hold on", "English", )json"
                                         R"json("Spanish"]})json");
            m_holding = m_holding || kind == QLatin1String("process_generating");
        });
        QNetworkRequest request(QUrl(QString(address).replace(0, 4, "ws") + "queue/join"));
        request.setRawHeader("Authorization", "Bearer " + secret.toLatin1());
        m_socket.open(request);
    }
    bool holds() {
        return QTest::qWaitFor([this] { return m_holding; }, 10000);
    }

private:
    QWebSocket m_socket;
    bool m_holding = false;
};

} // namespace

class LocalSpaceTest : public QObject {
    Q_OBJECT

private slots:
    void startsWhenFirstNeededAndAgainAfterAKill() {
        LocalSpace space(LocalSpace::findProgram(), echoArguments);
        QVERIFY(!space.isRunning());
        QCOMPARE(space.processId(), 0);

        TranslationService service(nullptr);
        service.setTarget({QString(), &space, QString()});
        const Translation first = await(service.translate(tone(), "English", "Spanish"));
        QVERIFY(space.isRunning());
        const QString address = await(space.address());
        QVERIFY2(first.speech.startsWith(address.chopped(1) + "/file="), qPrintable(first.speech));
        const qint64 firstPid = space.processId();
        const QString firstSecret = space.secret();
        QVERIFY2(QRegularExpression("^[0-9a-f]{64}$").match(firstSecret).hasMatch(),
                 qPrintable(firstSecret));
        // The translated speech's address carries the secret for the player, which sends no
        // headers; without it the same file is refused.
        QCOMPARE(statusOf(first.speech, QString()), 200);
        QCOMPARE(statusOf(QUrl(first.speech).adjusted(QUrl::RemoveQuery).toString(), QString()),
                 401);

        QSignalSpy listening(&space, &LocalSpace::listening);
        ::kill(pid_t(firstPid), SIGKILL);
        QVERIFY(listening.wait(10000));
        const qint64 secondPid = space.processId();
        QVERIFY(secondPid != firstPid);
        QTRY_VERIFY(!processExists(firstPid));
        const QString restarted = listening.first().first().toString();
        // Each start has a fresh secret, which no request may lack, and which is neither on the
        // process's command line nor in its environment.
        QCOMPARE(statusOf(restarted, "config"), 401);
        QCOMPARE(statusOf(restarted, "config?token=" + space.secret()), 200);
        QVERIFY(space.secret() != firstSecret);
        QVERIFY(!procFile(secondPid, "cmdline").contains(space.secret().toLatin1()));
        QVERIFY(!procFile(secondPid, "environ").contains(space.secret().toLatin1()));

        // The service follows it to its new address.
        const Translation second = await(service.translate(tone(), "English", "Spanish"));
        QVERIFY2(second.speech.startsWith(restarted.chopped(1) + "/file="),
                 qPrintable(second.speech));

        // A second death right after a restart is not restarted at once; the next use starts it.
        ::kill(pid_t(secondPid), SIGKILL);
        QTRY_VERIFY(!space.isRunning());
        QTest::qWait(300); // fixed: a restart at once would be under way within this time
        QCOMPARE(space.processId(), 0);
        const Translation third = await(service.translate(tone(), "English", "Spanish"));
        QVERIFY(space.isRunning());
        QVERIFY(!third.speech.isEmpty());

        space.stop();
        QVERIFY(!space.isRunning());
    }

    // A secret the user set for a Space started by hand neither reaches the app's own Space nor
    // keeps it from starting.
    void aSecretInTheUsersEnvironmentStaysThere() {
        qputenv("ZARNU_SPACE_SECRET", "set-by-hand");
        const auto restore = qScopeGuard([] { qunsetenv("ZARNU_SPACE_SECRET"); });
        LocalSpace space(LocalSpace::findProgram(), echoArguments);
        const QString address = await(space.address());
        QCOMPARE(statusOf(address, "config?token=" + space.secret()), 200);
        QVERIFY(!procFile(space.processId(), "environ").contains("set-by-hand"));
    }

    // The engine ending while a job waits for it: the job ends saying so, the engine is started
    // again at once (also when it ended soon after a restart, which it does not restart by
    // itself), and the next translation goes through.
    void anEngineEndingMidJobIsNamedAndRestarted_data() {
        QTest::addColumn<bool>("soonAfterARestart");
        QTest::newRow("first end") << false;
        QTest::newRow("end soon after a restart") << true;
    }

    void anEngineEndingMidJobIsNamedAndRestarted() {
        QFETCH(bool, soonAfterARestart);
        LocalSpace space(LocalSpace::findProgram(),
                         echoArguments + QStringList{"--generate-ms", "60000"});
        TranslationService service(nullptr);
        service.setTarget({QString(), &space, QString()});
        QVERIFY(!await(service.translate(tone(), "English", "Spanish")).speech.isEmpty());
        if (soonAfterARestart) {
            QSignalSpy listening(&space, &LocalSpace::listening);
            ::kill(pid_t(space.processId()), SIGKILL);
            QVERIFY(listening.wait(10000));
        }
        EngineHolder holder(await(space.address()), space.secret());
        QVERIFY(holder.holds());

        std::optional<Cause> cause;
        bool translated = false;
        // Named, so that what the coroutine refers to outlives it.
        const auto run = [&]() -> QCoro::Task<> {
            const gradio::FileValue file = tone();
            const QString from = QStringLiteral("English");
            const QString to = QStringLiteral("Spanish");
            try {
                co_await service.translate(file, from, to);
                translated = true;
            } catch (const Failure& error) {
                cause = error.cause();
            }
        };
        QCoro::Task<> translating = run();
        QTRY_COMPARE_WITH_TIMEOUT(service.stage(), TranslationService::Stage::Queued, 10000);
        const qint64 ended = space.processId();
        ::kill(pid_t(ended), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(cause || translated, 10000);
        QCOMPARE(cause, Cause::EngineStopped);
        QCOMPARE(service.failureCause(), Cause::EngineStopped);
        QTRY_VERIFY_WITH_TIMEOUT(space.isRunning(), 10000);
        QVERIFY(space.processId() != ended);
        QVERIFY(!await(service.translate(tone(), "English", "Spanish")).speech.isEmpty());
    }

    void failureToStartIsSaidInWords_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        QTest::newRow("no program") << "/nonexistent/zarnu-space" << echoArguments
                                    << "The translation engine on this computer could not start: ";
        QTest::newRow("engine refused")
            << LocalSpace::findProgram() << QStringList{"--engine", "nonsense", "--port", "0"}
            << "The translation engine on this computer could not start: zarnu-space: unknown "
               "or unavailable engine \"nonsense\"";
    }

    void failureToStartIsSaidInWords() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        LocalSpace space(program, arguments);
        try {
            await(space.address());
            QFAIL("the Space started");
        } catch (const Failure& error) {
            QVERIFY2(error.detail().startsWith(said), qPrintable(error.detail()));
            QCOMPARE(error.cause(), Cause::EngineFailed);
        }
        QVERIFY(!space.isRunning());
    }

    // The app's own Space, started as the app starts it, does not outlive the app: not when it
    // quits, and not when it is killed.
    void goesWithTheApp_data() {
        QTest::addColumn<QString>("ending");
        QTest::newRow("app quits") << "quit";
        QTest::newRow("app killed") << "wait";
    }

    void goesWithTheApp() {
#ifndef ZARNU_HAVE_OFFLINE_ENGINE
        QSKIP("The offline engine is not built here.");
#endif
        QFETCH(QString, ending);
        QProcess app;
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(SPACE_RUNNER), {ending});
        QVERIFY(QTest::qWaitFor([&] { return app.canReadLine(); }, 60000));
        const QStringList words = QString::fromLocal8Bit(app.readLine()).trimmed().split(' ');
        QCOMPARE(words.value(0), "listening");
        const qint64 pid = words.value(1).toLongLong();
        QVERIFY(pid > 0);
        if (ending == QLatin1String("wait")) {
            // It answers, and only requests with the secret the app gave it.
            QCOMPARE(statusOf(words.value(2), "config"), 401);
            app.kill();
        }
        QVERIFY(app.waitForFinished(10000));
        if (ending == QLatin1String("quit"))
            QCOMPARE(app.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(pid), 10000);
    }
};

QTEST_GUILESS_MAIN(LocalSpaceTest)
#include "local_space_test.moc"
