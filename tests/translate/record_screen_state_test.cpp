// The record screen's logic over a scripted audio platform and a scripted translation service:
// the visible state through a whole translation, what is sent, and every way a translation ends.
#include "audio/translated_audio_player.h"
#include "background/detached_task.h"
#include "client/file_value.h"
#include "preferences/preferences.h"
#include "tests/audio/scripted_audio_platform.h"
#include "tests/routing/memory_storage.h"
#include "tests/support/log_capture.h"
#include "tests/translate/scripted_service.h"
#include "ui/translate/record_screen_state.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QString first = QStringLiteral("http://127.0.0.1:7860/file=/tmp/first.wav");
const QString second = QStringLiteral("http://127.0.0.1:7860/file=/tmp/second.wav");

// The platform's log lines about players.
QStringList playerLines(const ScriptedAudioPlatform& platform) {
    return platform.log().filter(QStringLiteral("player"));
}

// Whether all the screen started has ended: the microphone opened or refused, and no translation
// waits for its answer.
bool nothingRunning() {
    return detachedTasksRunning() == 0;
}

} // namespace

class RecordScreenStateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedAudioPlatform> platform;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<ScriptedService> service;
    std::unique_ptr<RecordScreenState> screen;
    std::unique_ptr<LogCapture> console;

    void makeScreen() {
        screen = std::make_unique<RecordScreenState>(*platform, *preferences, *service);
    }
    // Visible state, button colour and tooltip text, as one line.
    QString shown() const {
        return screen->visibleState() + '/' + screen->colourName() + '/' + screen->tooltipText();
    }
    // Records one piece set and stops; true once the recorder's stop notice has been handled.
    bool recordAndStop() {
        screen->press();
        if (!screen->recording())
            return false;
        screen->press();
        return QTest::qWaitFor([&] { return platform->log().contains("capture released"); });
    }
    // A whole translation that succeeds with `location`.
    bool translate(const QString& location) {
        platform->clearLog();
        if (!recordAndStop() || !QTest::qWaitFor([&] { return service->waiting() == 1; }))
            return false;
        service->answer(location);
        return QTest::qWaitFor([&] { return !screen->loading(); });
    }

private slots:
    void init() {
        platform = std::make_unique<ScriptedAudioPlatform>();
        platform->devices = {{"audiooutput", "speakers", "Speakers"},
                             {"audiooutput", "headphones", "Headphones"}};
        preferences = std::make_unique<Preferences>(std::make_unique<MemoryStorage>());
        service = std::make_unique<ScriptedService>();
        makeScreen();
        console = std::make_unique<LogCapture>();
    }

    void cleanup() {
        screen.reset();
        // One turn of the event loop: what the dropped screen left queued, such as deferred
        // deletions, runs while what it used still exists.
        QTest::qWait(0);
        console.reset();
        service.reset();
        preferences.reset();
        platform.reset();
    }

    void visibleStateThroughOneTranslation() {
        QCOMPARE(shown(), "idle/primary/Record");
        QVERIFY(!screen->hasPlayer());

        screen->press();
        QCOMPARE(shown(), "recording/recording/Stop");
        QCOMPARE(platform->log(), QStringList({"capture opened", "recorder started"}));

        // Idle while the recorder is stopping, loading once its stop notice has come.
        screen->press();
        QCOMPARE(shown(), "idle/primary/Record");
        QTRY_COMPARE(shown(), "loading/loading/Translating…");
        QCOMPARE(service->waiting(), 1);

        service->answer(first);
        QTRY_COMPARE(shown(), "idle/primary/Record");
        QCOMPARE(screen->resultLocation(), first);
        QVERIFY(screen->hasPlayer());
        QCOMPARE(playerLines(*platform),
                 QStringList({"player 1 created " + first, "player 1 play"}));
        // The recording's local copy is gone with its request.
        QCOMPARE(platform->heldLocators(), 0);
        QCOMPARE(console->lines(), QStringList());
    }

    void microphoneOrRecorderFailureStaysIdle_data() {
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<Cause>("error");
        QTest::addColumn<QStringList>("operations");
        QTest::newRow("no microphone") << true << Cause::NoDevice << QStringList{"capture refused"};
        QTest::newRow("access refused")
            << true << Cause::DeviceRefused << QStringList{"capture refused"};
        QTest::newRow("no recorder")
            << false << Cause::DeviceFailed
            << QStringList{"capture opened", "recorder refused", "capture released"};
    }

    void microphoneOrRecorderFailureStaysIdle() {
        QFETCH(bool, microphone);
        QFETCH(Cause, error);
        QFETCH(QStringList, operations);
        (microphone ? platform->microphoneError : platform->recorderError) =
            Failure(error, QStringLiteral("Refused."));
        screen->press();
        QTRY_VERIFY(nothingRunning());
        QCOMPARE(shown(), "idle/primary/Record");
        QCOMPARE(platform->log(), operations);
        QCOMPARE(console->lines(), QStringList());

        // The next press tries again.
        platform->microphoneError.reset();
        platform->recorderError.reset();
        screen->press();
        QVERIFY(screen->recording());
    }

    // A recorder that delivers nothing (a press followed at once by a second one) sends nothing.
    void stopWithoutDataSendsNothing_data() {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::newRow("one empty piece") << QList<QByteArray>{""};
        QTest::newRow("empty pieces") << QList<QByteArray>{"", ""};
        QTest::newRow("no piece") << QList<QByteArray>{};
    }

    void stopWithoutDataSendsNothing() {
        QFETCH(QList<QByteArray>, pieces);
        platform->recordingPieces = pieces;
        QVERIFY(recordAndStop());
        QTRY_VERIFY(nothingRunning());
        QCOMPARE(shown(), "idle/primary/Record");
        QCOMPARE(service->requests.size(), 0);
        QCOMPARE(platform->log().filter("read"), QStringList());
        QCOMPARE(platform->heldLocators(), 0);
        QCOMPARE(console->lines(), QStringList());
    }

    // A recording in which no speech was heard is not sent: the line says where to look, the
    // button stays idle and the next press records again. Speech just above the level is sent.
    void silenceIsNotSent_data() {
        QTest::addColumn<double>("level");
        QTest::addColumn<bool>("sent");
        QTest::newRow("silent microphone") << 0.0 << false;
        QTest::newRow("faint hiss") << AudioRecorder::speechLevel * 0.9 << false;
        QTest::newRow("quiet speech") << AudioRecorder::speechLevel * 1.5 << true;
    }

    void silenceIsNotSent() {
        QFETCH(double, level);
        QFETCH(bool, sent);
        platform->recordingLevel = level;
        QVERIFY(recordAndStop());
        if (sent) {
            QTRY_COMPARE(service->waiting(), 1);
            QCOMPARE(service->requests.size(), 1);
            service->answer(first);
            QTRY_VERIFY(!screen->loading());
            return;
        }
        // Said where the request would have been sent.
        QTRY_COMPARE(screen->statusText(),
                     "No speech was heard. Check the microphone in Settings.");
        QCOMPARE(service->requests.size(), 0);
        QCOMPARE(shown(), "idle/primary/Record");
        QCOMPARE(platform->log().filter("read"), QStringList());
        QCOMPARE(platform->heldLocators(), 0);
        QCOMPARE(console->lines(), QStringList());
        screen->press();
        QVERIFY(screen->recording());
        QCOMPARE(screen->statusText(), "0:00");
    }

    // The recording comes from the microphone chosen in the settings, or from the system's
    // default one when none is chosen or the chosen one is not listed.
    // The chosen microphone records; one that is unplugged gives way to the system default, and
    // the line says so under the time for as long as the recording runs.
    void recordsFromTheChosenMicrophone_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("words");
        const QString fellBack =
            "\nThe chosen microphone is not connected; recording from the system default.";
        QTest::newRow("system default") << ""
                                        << "capture opened"
                                        << "0:00";
        QTest::newRow("listed") << "usb-mic"
                                << "capture opened usb-mic"
                                << "0:00";
        QTest::newRow("unplugged") << "gone"
                                   << "capture opened, gone not listed"
                                   << "0:00" + fellBack;
    }

    void recordsFromTheChosenMicrophone() {
        QFETCH(QString, chosen);
        QFETCH(QString, opened);
        QFETCH(QString, words);
        platform->devices.append({"audioinput", "usb-mic", "USB Microphone"});
        preferences->updateMicrophone(chosen);
        platform->clearLog();
        screen->press();
        QTRY_VERIFY(screen->recording());
        QCOMPARE(screen->statusText(), words);
        screen->press();
        QTRY_COMPARE(service->waiting(), 1);
        service->answer(first);
        QTRY_COMPARE(shown(), "idle/primary/Record");
        QCOMPARE(platform->log().filter("capture opened"), QStringList{opened});
        QCOMPARE(service->requests.size(), 1);
    }

    // The microphone going away mid-recording ends the recording: what was heard is sent, and the
    // button is back to "Record" once the answer has come, ready for the next press.
    void microphoneLostWhileRecordingSendsWhatWasHeard() {
        screen->press();
        QVERIFY(screen->recording());
        platform->loseMicrophone();
        QTRY_COMPARE(shown(), "loading/loading/Translating…");
        QCOMPARE(service->waiting(), 1);
        service->answer(first);
        QTRY_COMPARE(shown(), "idle/primary/Record");
        QCOMPARE(screen->resultLocation(), first);
        screen->press();
        QCOMPARE(shown(), "recording/recording/Stop");
    }

    void sendsTheRecordingWithTheLanguagesInForce() {
        platform->recordingPieces = {"RIFF", "", "-wave-data"};
        preferences->updateFromLanguage("French");
        preferences->updateToLanguage("Japanese");
        QVERIFY(translate(first));
        QCOMPARE(platform->log().filter("read blob:").size(), 1);

        // The languages in force when a request is sent are the ones it carries.
        preferences->updateToLanguage("Spanish");
        QVERIFY(translate(second));

        QCOMPARE(service->requests.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const ScriptedService::Asked& asked = service->requests[i];
            QCOMPARE(asked.recording.content, QByteArray("RIFF-wave-data"));
            QCOMPARE(asked.recording.mediaType, "audio/ogg");
            QCOMPARE(asked.recording.fileName, "recording.ogg");
            QCOMPARE(asked.from, "French");
            QCOMPARE(asked.to, i == 0 ? "Japanese" : "Spanish");
        }
        QCOMPARE(console->lines(), QStringList());
    }

    void pressesWhileLoadingAreIgnored() {
        QVERIFY(recordAndStop());
        QTRY_VERIFY(screen->loading());
        platform->clearLog();
        screen->press();
        screen->press();
        QTest::qWait(20); // fixed: a press that was not ignored would open the microphone
        QCOMPARE(platform->log(), QStringList());
        QCOMPARE(shown(), "loading/loading/Translating…");
        QCOMPARE(service->requests.size(), 1);
        service->answer(first);
        QTRY_VERIFY(!screen->loading());
        screen->press();
        QVERIFY(screen->recording());
    }

    void everySuccessReplacesThePlayersSource() {
        QVERIFY(translate(first));
        QVERIFY(translate(second));
        QCOMPARE(screen->resultLocation(), second);
        QCOMPARE(playerLines(*platform),
                 QStringList({"player 1 source " + second, "player 1 play"}));
        QCOMPARE(platform->livePlayers(), 1);
    }

    // A request that fails after a successful one: logged, the earlier translation stays behind
    // the failure's sentence and is not played again.
    void failureAfterSuccessKeepsTheEarlierTranslation() {
        QVERIFY(translate(first));
        platform->clearLog();
        QVERIFY(recordAndStop());
        QTRY_COMPARE(service->waiting(), 1);
        service->fail("CUDA out of memory.", Cause::Server);
        QTRY_COMPARE(shown(), "idle/primary/Record");
        QCOMPARE(console->lines(), QStringList{"error: Error occurred: CUDA out of memory."});
        QCOMPARE(screen->statusText(), "The Space reported an error: CUDA out of memory.");
        QCOMPARE(screen->resultLocation(), first);
        QVERIFY(screen->hasPlayer());
        QCOMPARE(playerLines(*platform), QStringList());
        QCOMPARE(platform->heldLocators(), 0);
    }

    // A request cancelled after a successful one: no failure (nothing is logged), and the
    // earlier translation is not brought back as if it answered what was just said. The next
    // translation starts afresh.
    void cancelAfterSuccessDropsTheEarlierTranslation_data() {
        QTest::addColumn<bool>("byTheUser");
        QTest::newRow("by the user") << true;
        QTest::newRow("by the service") << false;
    }

    void cancelAfterSuccessDropsTheEarlierTranslation() {
        QFETCH(bool, byTheUser);
        platform->clearLog();
        QVERIFY(recordAndStop());
        QTRY_COMPARE(service->waiting(), 1);
        service->answer(first, "Hola.", "Hello.");
        QTRY_VERIFY(screen->hasPlayer());
        QCOMPARE(screen->recognisedText(), "Hello.");
        QVERIFY(recordAndStop());
        QTRY_COMPARE(service->waiting(), 1);
        platform->clearLog();
        QSignalSpy results(screen.get(), &RecordScreenState::resultLocationChanged);
        if (byTheUser)
            screen->cancel();
        else
            service->cancelled();
        QTRY_COMPARE(shown(), "idle/primary/Record");
        QCOMPARE(service->cancels, byTheUser ? 1 : 0);
        QCOMPARE(screen->statusText(), "Cancelled.");
        QVERIFY(!screen->hasPlayer());
        QCOMPARE(screen->resultLocation(), QString());
        QCOMPARE(screen->translatedText(), QString());
        QCOMPARE(screen->recognisedText(), QString());
        QCOMPARE(results.size(), 1);
        QCOMPARE(playerLines(*platform), QStringList({"player 1 stop", "player 1 discarded"}));
        QCOMPARE(console->lines(), QStringList());
        QCOMPARE(platform->heldLocators(), 0);

        QVERIFY(translate(second));
        QVERIFY(screen->hasPlayer());
        QCOMPARE(screen->resultLocation(), second);
        QCOMPARE(screen->statusText(), QString());
    }

    void unreadableRecordingIsNotSent() {
        platform->readError = Failure(Cause::DeviceFailed, QStringLiteral("Gone."));
        QVERIFY(recordAndStop());
        QTRY_COMPARE(screen->statusText(),
                     "The recording could not be read back; please record again.");
        QTRY_COMPARE(shown(), "idle/primary/Record");
        QCOMPARE(service->requests.size(), 0);
        QVERIFY(!screen->hasPlayer());
        QCOMPARE(platform->heldLocators(), 0);
    }

    // Leaving the screen during a request: the request ends on its own, its result is dropped,
    // and the next visit starts idle without a player.
    void leavingDuringARequestDropsItsResult() {
        QVERIFY(translate(first));
        platform->clearLog();
        QVERIFY(recordAndStop());
        QTRY_COMPARE(service->waiting(), 1);
        screen.reset();
        QCOMPARE(playerLines(*platform), QStringList({"player 1 stop", "player 1 discarded"}));

        service->answer(second);
        QTRY_COMPARE(service->waiting(), 0);
        QTRY_VERIFY(nothingRunning());
        QCOMPARE(platform->livePlayers(), 0);
        QCOMPARE(playerLines(*platform).size(), 2);
        QCOMPARE(platform->heldLocators(), 0);
        QCOMPARE(console->lines(), QStringList());

        makeScreen();
        QCOMPARE(shown(), "idle/primary/Record");
        QVERIFY(!screen->hasPlayer());
        QCOMPARE(screen->resultLocation(), QString());
    }

    // A recording still running, or still stopping, when the screen is left is never sent.
    void leavingWhileRecordingSendsNothing_data() {
        QTest::addColumn<bool>("stopFirst");
        QTest::newRow("recording") << false;
        QTest::newRow("stopping") << true;
    }

    void leavingWhileRecordingSendsNothing() {
        QFETCH(bool, stopFirst);
        screen->press();
        if (stopFirst)
            screen->press();
        screen.reset();
        QTRY_VERIFY(nothingRunning());
        QVERIFY(platform->log().contains("recorder stopped"));
        QVERIFY(platform->log().contains("capture released"));
        QCOMPARE(platform->log().filter("read"), QStringList());
        QCOMPARE(service->requests.size(), 0);
        QCOMPARE(platform->heldLocators(), 0);
    }
};

QTEST_MAIN(RecordScreenStateTest)
#include "record_screen_state_test.moc"
