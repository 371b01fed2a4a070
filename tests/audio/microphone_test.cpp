// Choosing the microphone and measuring what it heard, on the test environment's PulseAudio
// server: virtual_mic (the system default) hears the first feed, virtual_mic_2 ("Second
// Microphone") the second one.
#include "audio/qt_audio_platform.h"
#include "audio_format/ogg_opus.h"
#include "audio_format/wav.h"
#include "tests/audio/sound_check.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace soundcheck;

namespace {
// Silence on a null sink's monitor is exactly 0; flite speech measures around 0.05.
constexpr double heard = 0.005;

const QString first = QStringLiteral("virtual_mic");
const QString second = QStringLiteral("virtual_mic_2");
} // namespace

class MicrophoneTest : public QObject {
    Q_OBJECT

    QtAudioPlatform platform;
    QTemporaryDir dir;
    QString speech;

    // A WAV file of 16 kHz mono sound in the test's folder.
    QString soundFile(const QString& name, const QList<qint16>& samples) {
        const QString path = dir.filePath(name + QStringLiteral(".wav"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(wav::encode({16000, 1, samples})) < 0)
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // What a recording of the microphone held: its decoded level, or -1 when it did not decode.
    static double decodedLevel(const Recording& recording) {
        try {
            return rms(oggopus::decode(recording.bytes).samples);
        } catch (const Failure&) {
            return -1;
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        speech = speak(dir.path(), QStringLiteral("Good morning. Where is the railway station?"));
        QVERIFY(QFile::exists(speech));
        // The first capture after the sound server starts can come back short.
        record(platform, QString(), speech, firstFeed());
    }

    // Speech goes into one microphone's feed only: the recording holds it when that microphone is
    // the one recorded, and silence otherwise. A microphone that is not listed gives the default
    // one, and the capture says so.
    void recordsTheChosenMicrophone_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("speechOnSecond");
        QTest::addColumn<bool>("expectSpeech");
        QTest::addColumn<bool>("fellBack");
        QTest::newRow("second, speech on it") << second << true << true << false;
        QTest::newRow("second, speech on the first") << second << false << false << false;
        QTest::newRow("system default, speech on it") << QString() << false << true << false;
        QTest::newRow("system default, speech on the second")
            << QString() << true << false << false;
        QTest::newRow("unplugged: the default")
            << QStringLiteral("zarnu_unplugged_mic") << false << true << true;
    }

    void recordsTheChosenMicrophone() {
        QFETCH(QString, chosen);
        QFETCH(bool, speechOnSecond);
        QFETCH(bool, expectSpeech);
        QFETCH(bool, fellBack);
        const Recording recording =
            record(platform, chosen, speech, speechOnSecond ? secondFeed() : firstFeed());
        const double level = decodedLevel(recording);
        QVERIFY2(level >= 0, recording.bytes.left(40).constData());
        const QByteArray levels = QStringLiteral("decoded %1, recorder's level %2")
                                      .arg(level)
                                      .arg(recording.level)
                                      .toUtf8();
        QVERIFY2((level > heard) == expectSpeech, levels.constData());
        QVERIFY2((recording.level >= AudioRecorder::speechLevel) == expectSpeech,
                 levels.constData());
        QCOMPARE(recording.fellBack, fellBack);
    }

    // With no microphone chosen, each recording opens the system's default as it is then: Qt
    // 6.4 alone would keep to the first one it lists.
    void systemDefaultFollowsTheSystem_data() {
        QTest::addColumn<QString>("systemDefault");
        QTest::addColumn<bool>("speechOnSecond");
        QTest::addColumn<bool>("expectSpeech");
        QTest::newRow("second, speech on it") << second << true << true;
        QTest::newRow("second, speech on the first") << second << false << false;
        QTest::newRow("first again, speech on it") << first << false << true;
    }

    void systemDefaultFollowsTheSystem() {
        QFETCH(QString, systemDefault);
        QFETCH(bool, speechOnSecond);
        QFETCH(bool, expectSpeech);
        setDefaultSource(systemDefault);
        const Recording recording =
            record(platform, QString(), speech, speechOnSecond ? secondFeed() : firstFeed());
        setDefaultSource(first);
        const double level = decodedLevel(recording);
        QVERIFY2((level > heard) == expectSpeech, QByteArray::number(level).constData());
        QVERIFY(!recording.fellBack);
    }

    // The recorder's level tells speech from a silent or nearly silent microphone by a wide
    // margin on either side.
    void levelTellsSpeechFromSilence_data() {
        QTest::addColumn<QString>("sound");
        QTest::addColumn<bool>("spoken");
        QTest::newRow("flite speech") << QStringLiteral("speech") << true;
        QTest::newRow("silence") << QStringLiteral("silence") << false;
        QTest::newRow("faint hiss (-60 dBFS)") << QStringLiteral("hiss") << false;
    }

    void levelTellsSpeechFromSilence() {
        QFETCH(QString, sound);
        QFETCH(bool, spoken);
        QList<qint16> samples(16000 * 2, 0);
        if (sound == QLatin1String("hiss")) {
            // Uniform noise of ±57 has an RMS of 33, a thousandth of full scale.
            for (qint16& sample : samples)
                sample = qint16(QRandomGenerator::global()->bounded(-57, 58));
        }
        const QString file = spoken ? speech : soundFile(sound, samples);
        const double level = record(platform, QString(), file, firstFeed()).level;
        const QByteArray shown = QByteArray::number(level);
        if (spoken)
            QVERIFY2(level > 5 * AudioRecorder::speechLevel, shown.constData());
        else
            QVERIFY2(level < AudioRecorder::speechLevel / 3, shown.constData());
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    MicrophoneTest test;
    const int result = QTest::qExec(&test, argc, argv);
    // Qt Multimedia 6.4 can crash in its PulseAudio shutdown; the result is already reported.
    std::fflush(nullptr);
    _exit(result);
}

#include "microphone_test.moc"
