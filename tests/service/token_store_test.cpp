// The access token through the platform's credential store (the test environment's Secret
// Service), and for the session only where there is none; never in the settings or the log.
#include "background/first_frame.h"
#include "service/token_store.h"
#include "service/translation_service.h"
#include "src/program.h"
#include "tests/audio/scripted_audio_platform.h"
#include "tests/client/fixtures.h"
#include "tests/support/log_capture.h"

#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString token = QStringLiteral("hf_ZarnuTestTokenDoNotLeak42");
const QString entry = QStringLiteral("zarnu-test-token");

// Whether any file under the folder holds the text.
bool anyFileHolds(const QString& folder, const QString& text) {
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
            return true;
    }
    return false;
}

bool withoutStore() {
    return qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").contains("nonexistent");
}

} // namespace

class TokenStoreTest : public QObject {
    Q_OBJECT

    QString m_config;

public:
    explicit TokenStoreTest(QString config) : m_config(std::move(config)) {}

private slots:
    void keptInTheCredentialStore() {
        if (withoutStore() || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("No credential store here: service_token_store_without_store covers this.");
        LogCapture log(LogCapture::Kept::Everything);
        TokenStore first(entry);
        await(first.store(token));
        QVERIFY(!first.sessionOnly());
        QVERIFY(first.hasToken());

        TokenStore second(entry);
        QVERIFY(!second.hasToken());
        await(second.load());
        QCOMPARE(second.token(), token);
        QVERIFY(!second.sessionOnly());

        QSettings().sync();
        QVERIFY(!anyFileHolds(m_config, token));
        QVERIFY(!log.lines().join('\n').contains(token));

        // An empty token forgets the stored one.
        await(second.store(QString()));
        TokenStore third(entry);
        await(third.load());
        QVERIFY(!third.hasToken());
        QVERIFY(!third.sessionOnly());
    }

    // The program's own store leaves the credential store alone until the window's first frame
    // is on screen, and then has the stored token.
    void programsStoreReadsOnceTheFirstFrameIsShown() {
        if (withoutStore() || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("No credential store here.");
        TokenStore writer(QStringLiteral("huggingface-token"));
        await(writer.store(token));

        first_frame::await();
        ScriptedAudioPlatform platform;
        TranslationService service;
        Program program({&platform, &service});
        TokenStore& store = program.tokens();
        QTest::qWait(300); // fixed: a store that read now would have the token within this time
        QVERIFY(!store.hasToken());
        first_frame::shown();
        QTRY_COMPARE(store.token(), token);
        await(store.store(QString()));
    }

    void lastsTheSessionWithoutAStore() {
        if (!withoutStore())
            QSKIP("Run by service_token_store_without_store, where no store answers.");
        LogCapture log(LogCapture::Kept::Everything);
        TokenStore store(entry);
        await(store.load());
        QVERIFY(store.sessionOnly());
        QVERIFY(!store.hasToken());
        await(store.store(token));
        QVERIFY(store.sessionOnly());
        QCOMPARE(store.token(), token);
        QSettings().sync();
        QVERIFY(!anyFileHolds(m_config, token));
        QVERIFY(!log.lines().join('\n').contains(token));
        QVERIFY2(log.lines().join('\n').contains("lasts for this session only"),
                 qPrintable(log.lines().join('\n')));
    }
};

int main(int argc, char* argv[]) {
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("ZarnuTest"));
    QCoreApplication::setApplicationName(QStringLiteral("TokenStoreTest"));
    TokenStoreTest test(config.path());
    return QTest::qExec(&test, argc, argv);
}

#include "token_store_test.moc"
