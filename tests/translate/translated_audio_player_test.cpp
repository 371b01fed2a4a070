// The translated-audio player over a scripted audio platform: the order of its platform calls,
// how it follows the output device preference, and the warning when a device cannot be set.
#include "audio/translated_audio_player.h"
#include "preferences/preferences.h"
#include "tests/audio/scripted_audio_platform.h"
#include "tests/routing/memory_storage.h"
#include "tests/support/log_capture.h"

#include <QTest>

namespace {
const QString source = QStringLiteral("http://127.0.0.1:7860/file=/tmp/a.wav");
// The warning for a device that is not there.
const QString missingWarning =
    QStringLiteral("warning: Error setting output device: No playback device \"unplugged\".");
} // namespace

class TranslatedAudioPlayerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedAudioPlatform> platform;

    std::unique_ptr<Preferences> preferencesWithOutput(const QString& json) {
        QHash<QString, QString> stored;
        if (!json.isNull())
            stored.insert(QStringLiteral("outputdevice"), json);
        return std::make_unique<Preferences>(std::make_unique<MemoryStorage>(stored));
    }

private slots:
    void init() {
        // Numbers players from 1 again.
        platform = std::make_unique<ScriptedAudioPlatform>();
        platform->devices = {{"audiooutput", "speakers", "Speakers"},
                             {"audiooutput", "headphones", "Headphones"}};
    }

    // Creation plays at once, then moves to the chosen device; a stored value that chooses no
    // device leaves the default in force; a device that is not there gives the warning.
    void creation_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("console");
        const QStringList played{"player 1 created " + source, "player 1 play"};
        QTest::newRow("chosen") << "\"headphones\""
                                << played + QStringList{"player 1 output headphones"}
                                << QStringList();
        QTest::newRow("absent") << QString() << played << QStringList();
        QTest::newRow("empty") << "\"\"" << played << QStringList();
        QTest::newRow("null") << "null" << played << QStringList();
        QTest::newRow("false") << "false" << played << QStringList();
        QTest::newRow("missing") << "\"unplugged\""
                                 << played + QStringList{"player 1 output refused unplugged"}
                                 << QStringList{missingWarning};
    }

    void creation() {
        QFETCH(QString, stored);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, console);
        const auto preferences = preferencesWithOutput(stored);
        LogCapture log;
        {
            TranslatedAudioPlayer player(*platform, *preferences, source);
            QCOMPARE(platform->log(), calls);
            QCOMPARE(log.lines(), console);
            QCOMPARE(player.source(), source);
            platform->clearLog();
        }
        QCOMPARE(platform->log(), QStringList({"player 1 stop", "player 1 discarded"}));
    }

    void newSourcePlaysFromTheStartOnTheSameDevice() {
        const auto preferences = preferencesWithOutput("\"headphones\"");
        TranslatedAudioPlayer player(*platform, *preferences, source);
        platform->clearLog();
        const QString next = QStringLiteral("https://space.example/file=/tmp/b.wav");
        player.setSource(next);
        QCOMPARE(platform->log(), QStringList({"player 1 source " + next, "player 1 play"}));
        QCOMPARE(player.source(), next);
    }

    // Each change of the preference is applied, "System default" (no device) included; a
    // failure is only a warning.
    void followsTheOutputDevicePreference() {
        const auto preferences = preferencesWithOutput(QString());
        TranslatedAudioPlayer player(*platform, *preferences, source);
        platform->clearLog();
        LogCapture log;
        preferences->updateOutputDevice("headphones");
        preferences->updateOutputDevice("");
        preferences->updateOutputDevice("unplugged");
        preferences->updateOutputDevice("speakers");
        QCOMPARE(platform->log(),
                 QStringList({"player 1 output headphones", "player 1 output default",
                              "player 1 output refused unplugged", "player 1 output speakers"}));
        QCOMPARE(log.lines(), QStringList{missingWarning});
    }
};

QTEST_MAIN(TranslatedAudioPlayerTest)
#include "translated_audio_player_test.moc"
