// The record screen's logic over a scripted audio platform and a scripted Space: the visible
// state through a whole translation, what is sent, and every way a translation ends.
#include "file_value.h"
#include "log_capture.h"
#include "memory_storage.h"
#include "preferences/preferences.h"
#include "record_screen_state.h"
#include "scripted_audio_platform.h"
#include "scripted_space.h"
#include "translated_audio_player.h"

#include <QJsonArray>
#include <QTest>

namespace {

QJsonObject resultAt(const QString& location) {
    return {{"data", QJsonArray{QJsonObject{{"data", location}}}}};
}

const QString first = QStringLiteral("http://127.0.0.1:7860/file=/tmp/first.wav");
const QString second = QStringLiteral("http://127.0.0.1:7860/file=/tmp/second.wav");

// The platform's log lines about players.
QStringList playerLines(const ScriptedAudioPlatform& platform) {
    return platform.log().filter(QStringLiteral("player"));
}

} // namespace

class RecordScreenStateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedAudioPlatform> platform;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<ScriptedSpace> space;
    std::unique_ptr<RecordScreenState> screen;
    std::unique_ptr<LogCapture> console;

    void makeScreen() {
        screen = std::make_unique<RecordScreenState>(*platform, *preferences, space->request());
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
        if (!recordAndStop() || !QTest::qWaitFor([&] { return space->waiting() == 1; }))
            return false;
        space->answer(resultAt(location));
        return QTest::qWaitFor([&] { return !screen->loading(); });
    }

private slots:
    void init() {
        platform = std::make_unique<ScriptedAudioPlatform>();
        platform->devices = {{"audiooutput", "speakers", "Speakers"},
                             {"audiooutput", "headphones", "Headphones"}};
        preferences = std::make_unique<Preferences>(std::make_unique<MemoryStorage>());
        space = std::make_unique<ScriptedSpace>();
        makeScreen();
        console = std::make_unique<LogCapture>();
    }

    void cleanup() {
        screen.reset();
        QTest::qWait(0);
        console.reset();
        space.reset();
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
        QTRY_COMPARE(shown(), "loading/loading/loading...");
        QCOMPARE(space->waiting(), 1);

        space->answer(resultAt(first));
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
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("operations");
        QTest::newRow("no microphone") << true << "NotFoundError" << QStringList{"capture refused"};
        QTest::newRow("access refused")
            << true << "NotAllowedError" << QStringList{"capture refused"};
        QTest::newRow("no recorder")
            << false << "NotSupportedError"
            << QStringList{"capture opened", "recorder refused", "capture released"};
    }

    void microphoneOrRecorderFailureStaysIdle() {
        QFETCH(bool, microphone);
        QFETCH(QString, error);
        QFETCH(QStringList, operations);
        (microphone ? platform->microphoneError : platform->recorderError) =
            AudioError(error, QStringLiteral("Refused."));
        screen->press();
        QTest::qWait(10);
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
        QTest::qWait(20);
        QCOMPARE(shown(), "idle/primary/Record");
        QCOMPARE(space->requests.size(), 0);
        QCOMPARE(platform->log().filter("read"), QStringList());
        QCOMPARE(platform->heldLocators(), 0);
        QCOMPARE(console->lines(), QStringList());
    }

    // The microphone going away mid-recording ends the recording: what was heard is sent, and the
    // button is back to "Record" once the answer has come, ready for the next press.
    void microphoneLostWhileRecordingSendsWhatWasHeard() {
        screen->press();
        QVERIFY(screen->recording());
        platform->loseMicrophone();
        QTRY_COMPARE(shown(), "loading/loading/loading...");
        QCOMPARE(space->waiting(), 1);
        space->answer(resultAt(first));
        QTRY_COMPARE(shown(), "idle/primary/Record");
        QCOMPARE(screen->resultLocation(), first);
        screen->press();
        QCOMPARE(shown(), "recording/recording/Stop");
    }

    void sendsTheRecordingTwiceAmongSevenInputs() {
        platform->recordingPieces = {"RIFF", "", "-wave-data"};
        preferences->updateFromLanguage("French");
        preferences->updateToLanguage("Japanese");
        QVERIFY(translate(first));
        QCOMPARE(platform->log().filter("read blob:").size(), 1);

        // The languages in force when a request is sent are the ones it carries.
        preferences->updateToLanguage("Spanish");
        QVERIFY(translate(second));

        QCOMPARE(space->requests.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QVariantList& inputs = space->requests[i];
            QCOMPARE(inputs.size(), 7);
            QCOMPARE(inputs[0].toString(), "S2ST (Speech to Speech translation)");
            QCOMPARE(inputs[1].toString(), "file");
            for (int at : {2, 3}) {
                QVERIFY(inputs[at].canConvert<gradio::FileValue>());
                const auto file = inputs[at].value<gradio::FileValue>();
                QCOMPARE(file.content, QByteArray("RIFF-wave-data"));
                QCOMPARE(file.mediaType, "audio/wav");
                QCOMPARE(file.fileName, QString());
            }
            QCOMPARE(inputs[4].toString(), "Howdy!");
            QCOMPARE(inputs[5].toString(), "French");
            QCOMPARE(inputs[6].toString(), i == 0 ? "Japanese" : "Spanish");
        }
        QCOMPARE(console->lines(), QStringList());
    }

    void pressesWhileLoadingAreIgnored() {
        QVERIFY(recordAndStop());
        QTRY_VERIFY(screen->loading());
        platform->clearLog();
        screen->press();
        screen->press();
        QTest::qWait(20);
        QCOMPARE(platform->log(), QStringList());
        QCOMPARE(shown(), "loading/loading/loading...");
        QCOMPARE(space->requests.size(), 1);
        space->answer(resultAt(first));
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

    // A request that fails after a successful one: logged, the earlier translation stays and is
    // not played again.
    void failureAfterSuccessKeepsTheEarlierTranslation_data() {
        QTest::addColumn<QVariant>("outcome");
        QTest::addColumn<QString>("logged");
        const QString invalid =
            QStringLiteral("error: Error occurred: Invalid response from Gradio.");
        const auto result = [](const QJsonValue& first) {
            return QVariant(QJsonObject{{"data", QJsonArray{first}}});
        };
        QTest::newRow("no data") << QVariant(QJsonObject{}) << invalid;
        QTest::newRow("data not a list")
            << QVariant(QJsonObject{{"data", "http://a/b.wav"}}) << invalid;
        QTest::newRow("no outputs") << QVariant(QJsonObject{{"data", QJsonArray{}}}) << invalid;
        QTest::newRow("first output without data") << result(QJsonObject{}) << invalid;
        QTest::newRow("first output's data empty") << result(QJsonObject{{"data", ""}}) << invalid;
        QTest::newRow("first output's data null")
            << result(QJsonObject{{"data", QJsonValue::Null}}) << invalid;
        QTest::newRow("first output a bare text") << result("http://a/b.wav") << invalid;
        QTest::newRow("job failed")
            << QVariant(
                   QStringLiteral(R"({"message":"No input audio was given.","stage":"error"})"))
            << QStringLiteral(
                   R"(error: Error occurred: {"message":"No input audio was given.","stage":"error"})");
    }

    void failureAfterSuccessKeepsTheEarlierTranslation() {
        QFETCH(QVariant, outcome);
        QFETCH(QString, logged);
        QVERIFY(translate(first));
        platform->clearLog();
        QVERIFY(recordAndStop());
        QTRY_COMPARE(space->waiting(), 1);
        if (outcome.typeId() == QMetaType::QString)
            space->fail(outcome.toString());
        else
            space->answer(outcome.toJsonObject());
        QTRY_COMPARE(shown(), "idle/primary/Record");
        QCOMPARE(console->lines(), QStringList{logged});
        QCOMPARE(screen->resultLocation(), first);
        QVERIFY(screen->hasPlayer());
        QCOMPARE(playerLines(*platform), QStringList());
        QCOMPARE(platform->heldLocators(), 0);
    }

    void unreadableRecordingIsNotSent_data() {
        QTest::addColumn<bool>("throws");
        QTest::addColumn<QString>("logged");
        QTest::newRow("no success") << false
                                    << "error: Error converting URL to Blob: Failed to fetch the "
                                       "audio. Status: Not Found";
        QTest::newRow("read fails")
            << true << "error: Error converting URL to Blob: NotReadableError: Gone.";
    }

    void unreadableRecordingIsNotSent() {
        QFETCH(bool, throws);
        QFETCH(QString, logged);
        if (throws)
            platform->readError = AudioError("NotReadableError", "Gone.");
        else
            platform->readStatus = QStringLiteral("Not Found");
        QVERIFY(recordAndStop());
        QTRY_COMPARE(console->lines(), QStringList{logged});
        QTRY_COMPARE(shown(), "idle/primary/Record");
        QCOMPARE(space->requests.size(), 0);
        QVERIFY(!screen->hasPlayer());
        QCOMPARE(platform->heldLocators(), 0);
    }

    // Leaving the screen during a request: the request ends on its own, its result is dropped,
    // and the next visit starts idle without a player.
    void leavingDuringARequestDropsItsResult() {
        QVERIFY(translate(first));
        platform->clearLog();
        QVERIFY(recordAndStop());
        QTRY_COMPARE(space->waiting(), 1);
        screen.reset();
        QCOMPARE(playerLines(*platform), QStringList({"player 1 stop", "player 1 discarded"}));

        space->answer(resultAt(second));
        QTRY_COMPARE(space->waiting(), 0);
        QTest::qWait(20);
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
        QTest::qWait(20);
        QVERIFY(platform->log().contains("recorder stopped"));
        QVERIFY(platform->log().contains("capture released"));
        QCOMPARE(platform->log().filter("read"), QStringList());
        QCOMPARE(space->requests.size(), 0);
        QCOMPARE(platform->heldLocators(), 0);
    }
};

QTEST_MAIN(RecordScreenStateTest)
#include "record_screen_state_test.moc"
