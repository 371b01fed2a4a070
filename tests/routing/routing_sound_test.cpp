#include "audio/qt_audio_platform.h"
#include "audio/routing.h"
#include "preferences/preferences.h"
#include "tests/audio/sound_check.h"
#include "tests/routing/memory_storage.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

const QString headphones = QStringLiteral("zarnu_headphones");
const QString speakers = QStringLiteral("zarnu_speakers");

QStringList pactl(const QStringList& arguments) {
    QProcess process;
    process.start("pactl", arguments);
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Whether the device with this id is in the list.
bool isListed(const QList<AudioDevice>& devices, const QString& id) {
    for (const AudioDevice& device : devices)
        if (device.deviceId == id)
            return true;
    return false;
}

bool isListed(const Preferences& preferences, const QString& id) {
    return isListed(preferences.devices(), id);
}

// How many streams play on a PulseAudio sink now, by its name.
int streamsOn(const QString& sink) {
    const auto run = pactl;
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
    QtAudioPlatform m_platform;

    // Plays the speech into a microphone and returns how loud each device was meanwhile.
    std::pair<double, double> loudnessWhileSpeaking(const QString& feed = soundcheck::firstFeed()) {
        soundcheck::MonitorTap onHeadphones(headphones);
        soundcheck::MonitorTap onSpeakers(speakers);
        [&] {
            QVERIFY(onHeadphones.waitListening());
            QVERIFY(onSpeakers.waitListening());
            QVERIFY(soundcheck::feedMicrophone(m_speech, feed));
        }();
        // Fixed: the monitor plays the speech's end this much later, and the other device must
        // stay silent through it too.
        QTest::qWait(500);
        return {soundcheck::rms(onHeadphones.stop(0)), soundcheck::rms(onSpeakers.stop(0))};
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

    // A playback device or microphone plugged in while the program runs is listed within 2 s, and
    // leaves the list when it is unplugged; with no monitor chosen the microphone is never opened.
    void pluggedDevicesComeAndGo() {
        // The server's own recorders (the virtual microphone's remapping) are there before.
        const QStringList recorders = pactl({"list", "short", "source-outputs"});
        Preferences preferences(std::make_unique<MemoryStorage>());
        Routing routing(preferences, m_platform);
        routing.start();
        auto listed = [&](const QString& id) { return isListed(preferences, id); };
        QTRY_VERIFY(listed(headphones));
        const QStringList loaded =
            pactl({"load-module", "module-null-sink", "sink_name=zarnu_plugged",
                   "sink_properties=device.description=Plugged"});
        QCOMPARE(loaded.size(), 1);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!routing.hasCapture());
        QCOMPARE(pactl({"list", "short", "source-outputs"}), recorders);
        QTRY_VERIFY_WITH_TIMEOUT(listed("zarnu_plugged"), 2000);
        qInfo() << "the plugged sink was listed after" << clock.elapsed() << "ms";
        pactl({"unload-module", loaded.first()});
        QTRY_VERIFY_WITH_TIMEOUT(!listed("zarnu_plugged"), 2000);
        QVERIFY(!routing.hasCapture());

        auto microphone = [&] { return isListed(preferences.microphones(), "zarnu_plugged_mic"); };
        QVERIFY(isListed(preferences.microphones(), "virtual_mic_2"));
        const QStringList plugged =
            pactl({"load-module", "module-remap-source", "master=mic_feed.monitor",
                   "source_name=zarnu_plugged_mic",
                   "source_properties=device.description=Plugged_Microphone"});
        QCOMPARE(plugged.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(microphone(), 2000);
        pactl({"unload-module", plugged.first()});
        QTRY_VERIFY_WITH_TIMEOUT(!microphone(), 2000);
        QCOMPARE(pactl({"list", "short", "source-outputs"}), recorders);
    }

    // The monitor plays the chosen microphone, and no other.
    void monitorHearsTheChosenMicrophone() {
        Preferences preferences(std::make_unique<MemoryStorage>());
        Routing routing(preferences, m_platform);
        routing.start();
        preferences.updateMicrophone("virtual_mic_2");
        preferences.updateMonitorDevice(headphones);
        QTRY_VERIFY(routing.isMonitoring());
        // A first capture can be short; what the monitor still plays of one speech is heard while
        // the next is measured, so the speech that must not be heard goes first.
        loudnessWhileSpeaking(soundcheck::firstFeed());
        const double first = loudnessWhileSpeaking(soundcheck::firstFeed()).first;
        const double second = loudnessWhileSpeaking(soundcheck::secondFeed()).first;
        QVERIFY2(second > 0.01, qPrintable(QString::number(second)));
        QVERIFY2(first < 0.001, qPrintable(QString::number(first)));
    }

    void monitorPlaysOnTheChosenDeviceOnly() {
        Preferences preferences(std::make_unique<MemoryStorage>());
        Routing routing(preferences, m_platform);
        routing.start();
        auto listed = [&](const QString& id) { return isListed(preferences, id); };
        QTRY_VERIFY(listed(headphones) && listed(speakers));

        preferences.updateMonitorDevice(headphones);
        QTRY_VERIFY(routing.isMonitoring());
        loudnessWhileSpeaking(); // the first capture after the server starts can be short
        auto [onHeadphones, onSpeakers] = loudnessWhileSpeaking();
        QVERIFY2(onHeadphones > 0.01, qPrintable(QString::number(onHeadphones)));
        QVERIFY2(onSpeakers < 0.001, qPrintable(QString::number(onSpeakers)));

        // Moving the monitor moves the sound.
        preferences.updateMonitorDevice(speakers);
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
        // Fixed: the old stream leaves the sound server's list, and a second one, if the monitor
        // were started twice, would join it, within this time.
        QTest::qWait(300);
        QCOMPARE(streamsOn(speakers), 1);
        QCOMPARE(streamsOn(headphones), 0);
        std::tie(onHeadphones, onSpeakers) = loudnessWhileSpeaking();
        QVERIFY2(onSpeakers > 0.01, qPrintable(QString::number(onSpeakers)));
        QVERIFY2(onHeadphones < 0.001, qPrintable(QString::number(onHeadphones)));
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    RoutingSoundTest test;
    const int result = QTest::qExec(&test, argc, argv);
    // Qt Multimedia 6.4 can crash in its PulseAudio shutdown after the monitor's streams; the
    // result is already reported.
    std::fflush(nullptr);
    _exit(result);
}
#include "routing_sound_test.moc"
