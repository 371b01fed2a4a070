#include "audio/audio_platform.h"
#include "memory_storage.h"
#include "preferences/preferences.h"
#include "routing/routing.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cmath>
#include <memory>

namespace {

const QString headphones = QStringLiteral("zarnu_headphones");
const QString speakers = QStringLiteral("zarnu_speakers");

// Root mean square of 16-bit little-endian samples: 0 is silence, speech is about 0.05.
double rms(const QByteArray& pcm) {
    const qsizetype count = pcm.size() / 2;
    if (count == 0)
        return 0;
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const double sample = qFromLittleEndian<qint16>(pcm.constData() + 2 * i) / 32768.0;
        sum += sample * sample;
    }
    return std::sqrt(sum / double(count));
}

// Records what a playback device plays, through its monitor source.
class Tap {
public:
    explicit Tap(const QString& sink) {
        QObject::connect(&m_parec, &QProcess::readyReadStandardOutput,
                         [this] { m_pcm += m_parec.readAllStandardOutput(); });
        m_parec.start("parec", {"--latency-msec=50", "--device=" + sink + ".monitor",
                                "--format=s16le", "--rate=16000", "--channels=1"});
    }
    ~Tap() { finish(); }
    QByteArray finish() {
        if (m_parec.state() != QProcess::NotRunning) {
            m_parec.kill();
            m_parec.waitForFinished();
        }
        return m_pcm;
    }

private:
    QProcess m_parec;
    QByteArray m_pcm;
};

// How many streams play on a PulseAudio sink now, by its name.
int streamsOn(const QString& sink) {
    auto run = [](const QStringList& arguments) {
        QProcess pactl;
        pactl.start("pactl", arguments);
        pactl.waitForFinished();
        return QString::fromUtf8(pactl.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    };
    QString index;
    for (const QString& line : run({"list", "short", "sinks"}))
        if (line.section('\t', 1, 1) == sink)
            index = line.section('\t', 0, 0);
    int streams = 0;
    for (const QString& line : run({"list", "short", "sink-inputs"}))
        if (!index.isEmpty() && line.section('\t', 1, 1) == index)
            ++streams;
    return streams;
}

} // namespace

// The microphone monitor on the test environment's PulseAudio server: speech fed into the
// virtual microphone must come out of the chosen playback device only.
class RoutingSoundTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_speech;

    // Plays the speech into the microphone and returns how loud each device was meanwhile.
    std::pair<double, double> loudnessWhileSpeaking() {
        Tap onHeadphones(headphones);
        Tap onSpeakers(speakers);
        QTest::qWait(300);
        QProcess feed;
        QSignalSpy done(&feed, &QProcess::finished);
        feed.start("paplay", {"--latency-msec=20",
                              "--device=" + qEnvironmentVariable("ZARNU_TEST_MIC_FEED", "mic_feed"),
                              m_speech});
        [&] { QTRY_VERIFY_WITH_TIMEOUT(done.size() == 1, 15000); }();
        QTest::qWait(500); // the monitor's own latency
        return {rms(onHeadphones.finish()), rms(onSpeakers.finish())};
    }

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the PulseAudio server of scripts/test-env.sh");
        QVERIFY(m_dir.isValid());
        m_speech = m_dir.filePath("speech.wav");
        QCOMPARE(QProcess::execute("flite", {"-t", "The quick brown fox jumps over the lazy dog.",
                                             "-o", m_speech}),
                 0);
    }

    void monitorPlaysOnTheChosenDeviceOnly() {
        Preferences preferences(std::make_unique<MemoryStorage>());
        Routing routing(preferences, AudioPlatform::current());
        routing.start();
        auto listed = [&](const QString& id) {
            for (const AudioDevice& device : preferences.devices())
                if (device.deviceId == id)
                    return true;
            return false;
        };
        QTRY_VERIFY(listed(headphones) && listed(speakers));

        preferences.updateInputDevice(headphones);
        QTRY_VERIFY(routing.isMonitoring());
        loudnessWhileSpeaking(); // the first capture after the server starts can be short
        auto [onHeadphones, onSpeakers] = loudnessWhileSpeaking();
        QVERIFY2(onHeadphones > 0.01, qPrintable(QString::number(onHeadphones)));
        QVERIFY2(onSpeakers < 0.001, qPrintable(QString::number(onSpeakers)));

        // Moving the monitor moves the sound.
        preferences.updateInputDevice(speakers);
        QTRY_VERIFY(routing.isMonitoring());
        std::tie(onHeadphones, onSpeakers) = loudnessWhileSpeaking();
        QVERIFY2(onSpeakers > 0.01, qPrintable(QString::number(onSpeakers)));
        QVERIFY2(onHeadphones < 0.001, qPrintable(QString::number(onHeadphones)));
        QCOMPARE(streamsOn(speakers), 1);

        // A new output device restarts the monitor on the same device: heard once, not twice.
        const QString output = preferences.outputDevice() == headphones ? speakers : headphones;
        QSignalSpy passes(&routing, &Routing::passStarted);
        preferences.updateOutputDevice(output);
        QCOMPARE(passes.size(), 1);
        QTRY_VERIFY(routing.isMonitoring());
        QTest::qWait(300);
        QCOMPARE(streamsOn(speakers), 1);
        QCOMPARE(streamsOn(headphones), 0);
        std::tie(onHeadphones, onSpeakers) = loudnessWhileSpeaking();
        QVERIFY2(onSpeakers > 0.01, qPrintable(QString::number(onSpeakers)));
        QVERIFY2(onHeadphones < 0.001, qPrintable(QString::number(onHeadphones)));
    }
};

QTEST_GUILESS_MAIN(RoutingSoundTest)
#include "routing_sound_test.moc"
