// The Qt Multimedia audio platform against the test environment's PulseAudio server: two null
// sinks (zarnu_speakers, the default, and zarnu_headphones) and a virtual microphone.
#include "audio/qt_audio_platform.h"
#include "audio_format/ogg_opus.h"
#include "audio_format/wav.h"
#include "tests/audio/file_server.h"
#include "tests/audio/sound_check.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <unistd.h>

using namespace soundcheck;

namespace {
// Silence on a null sink's monitor is exactly 0; flite speech measures around 0.05.
constexpr double heard = 0.005;

const QString speakers = QStringLiteral("zarnu_speakers");
const QString headphones = QStringLiteral("zarnu_headphones");

// Sets a player's output device and waits for the answer: the error it failed with, if any.
std::optional<Failure> setOutput(AudioPlayer& player, const QString& deviceId) {
    std::optional<Failure> failure;
    bool done = false;
    [](QCoro::Task<void> setting, std::optional<Failure>& outcome,
       bool& ended) -> QCoro::Task<void> {
        try {
            co_await std::move(setting);
        } catch (const Failure& error) {
            outcome = error;
        }
        ended = true;
    }(player.setOutputDevice(deviceId), failure, done);
    if (!QTest::qWaitFor([&] { return done; }, 5000))
        qFatal("setting the output device did not end");
    return failure;
}
} // namespace

class QtAudioPlatformTest : public QObject {
    Q_OBJECT

    QtAudioPlatform platform;
    QTemporaryDir dir;
    QString speech;

    QByteArray recordSpeech(qsizetype* captured = nullptr) {
        return recordMicrophone(platform, speech, captured);
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        speech = speak(dir.path(), QStringLiteral("Good morning. Where is the railway station?"));
        QVERIFY(QFile::exists(speech));
        // The first capture after the sound server starts can come back short.
        recordSpeech();
    }

    void listsEveryPlaybackDeviceWithItsSinkName() {
        const auto devices = QCoro::waitFor(platform.enumerateDevices());
        QMap<QString, QString> outputs;
        bool microphoneListed = false;
        for (const MediaDeviceInfo& device : devices) {
            if (device.kind == QLatin1String("audiooutput"))
                outputs.insert(device.deviceId, device.label);
            else if (device.kind == QLatin1String("audioinput") &&
                     device.deviceId == QLatin1String("virtual_mic"))
                microphoneListed = true;
        }
        QCOMPARE(outputs.value(speakers), QStringLiteral("Test Speakers"));
        QCOMPARE(outputs.value(headphones), QStringLiteral("Test Headphones"));
        QVERIFY(!outputs.contains(QStringLiteral("virtual_mic")));
        QVERIFY(microphoneListed);
    }

    void recordsTheMicrophoneAsOggOpusOfTheSameLength() {
        qsizetype captured = 0;
        const QByteArray recording = recordSpeech(&captured);
        const Pcm16 decoded = oggopus::decode(recording);
        // flite says the sentence in about 3 s, at about 3 KB a second.
        const double seconds = decoded.seconds();
        const double capturedSeconds = captured / 32000.0;
        QVERIFY2(
            std::abs(seconds - capturedSeconds) <= 0.040,
            qPrintable(
                QStringLiteral("%1 s decoded, %2 s captured").arg(seconds).arg(capturedSeconds)));
        QVERIFY2(seconds > 2.0 && seconds < 8.0, QByteArray::number(seconds).constData());
        QVERIFY2(recording.size() / seconds < 4000,
                 QByteArray::number(recording.size()).constData());
        QVERIFY2(rms(decoded.samples) > heard,
                 QByteArray::number(rms(decoded.samples)).constData());
    }

    void recorderEndsWhenTheCaptureIsReleased() {
        const auto capture = QCoro::waitFor(platform.openCapture(QString()));
        const auto recorder = platform.createRecorder(capture);
        int stopNotices = 0;
        connect(recorder.get(), &AudioRecorder::stopped, [&] { ++stopNotices; });
        recorder->start();
        capture->release();
        QTRY_COMPARE(stopNotices, 1);
        QVERIFY_THROWS_EXCEPTION(Failure, platform.createRecorder(capture));
        QVERIFY_THROWS_EXCEPTION(Failure, platform.createStreamPlayer(capture));
    }

    void locatorsNameRecordingsUntilReleased() {
        const AudioBlob blob =
            AudioPlatform::join({"RIFF", "", "-data"}, QStringLiteral("audio/wav"));
        QCOMPARE(blob.bytes, QByteArray("RIFF-data"));
        const QString locator = platform.makeLocator(blob);
        QVERIFY(locator != platform.makeLocator(blob));
        const AudioBlob read = QCoro::waitFor(platform.readLocator(locator));
        QCOMPARE(read.bytes, QByteArray("RIFF-data"));
        QCOMPARE(read.mediaType, QStringLiteral("audio/wav"));
        platform.releaseLocator(locator);
        // Awaited in a coroutine of its own: QCoro::waitFor does not return from a task that
        // throws.
        bool refused = false;
        const auto reading = [](QCoro::Task<AudioBlob> task, bool& failed) -> QCoro::Task<void> {
            try {
                co_await std::move(task);
            } catch (const Failure&) {
                failed = true;
            }
        };
        QCoro::Task<void> released = reading(platform.readLocator(locator), refused);
        QTRY_VERIFY(refused);
    }

    // outputs: devices set in order; a name not listed by the platform must fail and leave the
    // device in force, and an empty one is the system's default. systemDefault: the sound
    // server's default playback device meanwhile (Qt 6.4 alone takes the first one it lists).
    void locationPlayerPlaysOnTheDeviceInForce_data() {
        QTest::addColumn<bool>("local");
        QTest::addColumn<QStringList>("outputs");
        QTest::addColumn<QString>("systemDefault");
        QTest::addColumn<QString>("expected");
        QTest::newRow("http, headphones")
            << false << QStringList{headphones} << speakers << headphones;
        QTest::newRow("http, no device: default") << false << QStringList{} << speakers << speakers;
        QTest::newRow("http, no device: the system's default")
            << false << QStringList{} << headphones << headphones;
        QTest::newRow("system default chosen after headphones")
            << false << QStringList{headphones, QString()} << speakers << speakers;
        QTest::newRow("unknown device after headphones")
            << false << QStringList{headphones, QStringLiteral("no_such_sink")} << speakers
            << headphones;
        QTest::newRow("unknown device first: default")
            << false << QStringList{QStringLiteral("no_such_sink")} << speakers << speakers;
        QTest::newRow("local file refused") << true << QStringList{} << speakers << QString();
    }

    void locationPlayerPlaysOnTheDeviceInForce() {
        QFETCH(bool, local);
        QFETCH(QStringList, outputs);
        QFETCH(QString, systemDefault);
        QFETCH(QString, expected);
        setDefaultSink(systemDefault);
        const auto restore = qScopeGuard([] { setDefaultSink(speakers); });
        QFile file(speech);
        QVERIFY(file.open(QIODevice::ReadOnly));
        FileServer server(file.readAll());
        const QString location = local ? QUrl::fromLocalFile(speech).toString()
                                       : server.address(QStringLiteral("speech.wav"));

        MonitorTap speakerTap(speakers);
        MonitorTap headphoneTap(headphones);
        const auto player = platform.createLocationPlayer(location);
        player->play();
        for (const QString& output : outputs) {
            const auto failure = setOutput(*player, output);
            QCOMPARE(failure.has_value(), output == QLatin1String("no_such_sink"));
            if (failure)
                QCOMPARE(failure->cause(), Cause::NoDevice);
        }
        const double onSpeakers = rms(speakerTap.stop(4.0));
        const double onHeadphones = rms(headphoneTap.stop(0.5));
        const QByteArray levels =
            QStringLiteral("speakers %1, headphones %2").arg(onSpeakers).arg(onHeadphones).toUtf8();
        QVERIFY2((onSpeakers > heard) == (expected == speakers), levels.constData());
        QVERIFY2((onHeadphones > heard) == (expected == headphones), levels.constData());
    }

    void newSourceCutsOffAndPlaysFromTheStart() {
        const QByteArray silence = wav::encode(Pcm16{16000, 1, QList<qint16>(16000 * 6, 0)});
        QFile file(speech);
        QVERIFY(file.open(QIODevice::ReadOnly));
        FileServer quiet(silence);
        FileServer spoken(file.readAll());
        const auto player = platform.createLocationPlayer(spoken.address(QStringLiteral("a.wav")));
        QVERIFY(!setOutput(*player, headphones));
        {
            MonitorTap playing(headphones);
            QVERIFY(playing.waitListening());
            player->play();
            QVERIFY(playing.waitLouderThan(heard));
        }
        // The speech is cut off by a silent source, which then plays on the same device.
        player->setSource(quiet.address(QStringLiteral("b.wav")));
        player->play();
        // Fixed: the speech, about 3 s long, must stop within this time rather than end by itself.
        QTest::qWait(500);
        MonitorTap tap(headphones);
        QVERIFY(rms(tap.stop(2.0)) < heard);
        // Back to the speech: it is heard again from its start.
        player->setSource(spoken.address(QStringLiteral("a.wav")));
        player->play();
        MonitorTap again(headphones);
        QVERIFY(rms(again.stop(2.0)) > heard);
        player->stop();
        // Fixed: the rest of the speech must not be heard after this time.
        QTest::qWait(300);
        MonitorTap stopped(headphones);
        QVERIFY(rms(stopped.stop(1.0)) < heard);
    }

    // A translation replayed after it has played to its end plays again from its start, each
    // time, on the device in force; a replay while it plays cuts it off and starts it over. The
    // sound is a short tone and then silence (3 s in all), so only its start is heard.
    void replayPlaysFromTheStartAfterTheEnd() {
        QList<qint16> samples(16000 * 3, 0);
        for (int i = 0; i < 16000 / 2; ++i)
            samples[i] = qint16(8000 * std::sin(2 * M_PI * 440 * i / 16000.0));
        FileServer server(wav::encode(Pcm16{16000, 1, samples}));
        const auto player = platform.createLocationPlayer(server.address(QStringLiteral("t.wav")));
        QVERIFY(!setOutput(*player, headphones));
        // How loud each device is once the player is (re)started: "headphones …, speakers …".
        auto listen = [&](bool restart, double seconds) {
            MonitorTap headphoneTap(headphones);
            MonitorTap speakerTap(speakers);
            // Fixed: waiting for the taps' first bytes instead lost the tone's start on one run
            // in three; the taps give no sign of following the devices live.
            QTest::qWait(300);
            if (restart)
                player->stop();
            player->play();
            const double onHeadphones = rms(headphoneTap.stop(seconds));
            const double onSpeakers = rms(speakerTap.stop(0));
            return std::pair{onHeadphones > heard && onSpeakers < heard,
                             QStringLiteral("headphones %1, speakers %2")
                                 .arg(onHeadphones)
                                 .arg(onSpeakers)
                                 .toUtf8()};
        };
        auto [heardThere, levels] = listen(false, 5.0); // to its end
        QVERIFY2(heardThere, levels.constData());
        for (int replay = 1; replay <= 2; ++replay) {
            std::tie(heardThere, levels) = listen(true, 2.0);
            QVERIFY2(heardThere, levels.prepend("after the end: ").constData());
            // Fixed: the player tells no end, and the silence after the tone sounds like one; the
            // 3 s have passed after this.
            QTest::qWait(2000);
        }
        // In the silence after the tone, a replay must start over to be heard.
        player->stop();
        player->play();
        QTest::qWait(1500); // fixed: past the tone's half second, into the silence
        std::tie(heardThere, levels) = listen(true, 1.5);
        QVERIFY2(heardThere, levels.prepend("while playing: ").constData());
    }

    void streamPlayerMonitorsTheMicrophoneOnItsDevice() {
        const auto capture = QCoro::waitFor(platform.openCapture(QString()));
        const auto monitor = platform.createStreamPlayer(capture);
        QVERIFY(!setOutput(*monitor, headphones));
        monitor->play();
        MonitorTap speakerTap(speakers);
        MonitorTap headphoneTap(headphones);
        QVERIFY(feedMicrophone(speech));
        const double onHeadphones = rms(headphoneTap.stop(2.0));
        const double onSpeakers = rms(speakerTap.stop(0.5));
        QVERIFY2(onHeadphones > heard, QByteArray::number(onHeadphones).constData());
        QVERIFY2(onSpeakers < heard, QByteArray::number(onSpeakers).constData());
        monitor->stop();
        capture->release();
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QtAudioPlatformTest test;
    const int result = QTest::qExec(&test, argc, argv);
    // Qt Multimedia 6.4 can crash in its PulseAudio shutdown after QAudioSink use; the result is
    // already reported.
    std::fflush(nullptr);
    _exit(result);
}

#include "qt_audio_platform_test.moc"
