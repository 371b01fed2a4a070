/*
 * Helpers that let tests make sound and measure it, by running command-line tools (flite, pactl,
 * paplay, parec) against the sound server. Speech is synthesised to a WAV file, played into a
 * virtual microphone, and either recorded through the platform under test or overheard from a
 * sink's monitor, then judged by its RMS level. PCM from the taps is 16-bit mono at 16 kHz, so one
 * second is 32000 bytes. The waits for feeding, recording and tapping run the event loop, because
 * the sound arrives through signals.
 */
#include "tests/audio/sound_check.h"

#include "audio/qt_audio_platform.h"
#include "audio/qt_capture.h"

#include <QDir>
#include <QTest>
#include <QtEndian>
#include <cmath>

namespace soundcheck {

// The level is relative to full scale: samples all at 16384 give 0.5. An odd last byte is dropped
// by the division, and empty input gives 0 rather than the NaN of 0/0, which would fail every
// comparison.
double rms(const QByteArray& pcm16) {
    const qsizetype count = pcm16.size() / 2;
    if (count == 0)
        return 0;
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const double sample = qFromLittleEndian<qint16>(pcm16.constData() + 2 * i) / 32768.0;
        sum += sample * sample;
    }
    return std::sqrt(sum / double(count));
}

double rms(const QList<qint16>& samples) {
    double sum = 0;
    for (const qint16 sample : samples)
        sum += (sample / 32768.0) * (sample / 32768.0);
    return samples.isEmpty() ? 0 : std::sqrt(sum / double(samples.size()));
}

// The path is returned whatever flite's outcome, so the caller checks that the file exists.
QString speak(const QString& dir, const QString& text, const QString& name) {
    const QString path = QDir(dir).filePath(name + QStringLiteral(".wav"));
    QProcess::execute(QStringLiteral("flite"),
                      {QStringLiteral("-t"), text, QStringLiteral("-o"), path});
    return path;
}

QString firstFeed() {
    return qEnvironmentVariable("ZARNU_TEST_MIC_FEED", QStringLiteral("mic_feed"));
}

QString secondFeed() {
    return qEnvironmentVariable("ZARNU_TEST_MIC_FEED_2", QStringLiteral("mic_feed_2"));
}

// The setting belongs to the sound server and outlasts the call, so a test that changes it has to
// put it back for the next one.
void setDefaultSink(const QString& sink) {
    QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), sink});
}

void setDefaultSource(const QString& source) {
    QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), source});
}

bool feedMicrophone(const QString& wavPath, const QString& feed) {
    QProcess paplay;
    // A short latency: a null sink otherwise renders in 2 s blocks.
    paplay.start(QStringLiteral("paplay"), {QStringLiteral("--latency-msec=20"),
                                            QStringLiteral("--device=") + feed, wavPath});
    // The event loop keeps running meanwhile: the program under test records on it.
    if (!QTest::qWaitFor([&] { return paplay.state() == QProcess::NotRunning; }, 30000))
        return false;
    // UnknownError is what QProcess reports when no error has occurred. The check is needed
    // because a program that could not be started also ends up as NotRunning.
    return paplay.error() == QProcess::UnknownError &&
           paplay.exitStatus() == QProcess::NormalExit && paplay.exitCode() == 0;
}

MonitorTap::MonitorTap(const QString& sink) {
    QObject::connect(&m_parec, &QProcess::readyReadStandardOutput,
                     [this] { m_pcm += m_parec.readAllStandardOutput(); });
    m_parec.start(QStringLiteral("parec"),
                  {QStringLiteral("--latency-msec=50"),
                   QStringLiteral("--device=") + sink + ".monitor",
                   QStringLiteral("--format=s16le"), QStringLiteral("--rate=16000"),
                   QStringLiteral("--channels=1"), QStringLiteral("--raw")});
    // This waits for the process only, not for sound; waitListening() waits for the first bytes.
    m_parec.waitForStarted();
}

// Plays the file into the feed while recording and returns the joined pieces. When delivery breaks
// the expected order, bytes holds a short text naming the problem instead of audio, so a failed
// comparison shows the cause.
Recording record(QtAudioPlatform& platform, const QString& microphone, const QString& wavPath,
                 const QString& feed) {
    Recording result;
    const auto capture = QCoro::waitFor(platform.openCapture(microphone));
    result.fellBack = capture->fellBack();
    const auto recorder = platform.createRecorder(capture);
    QList<QByteArray> pieces;
    int stopNotices = 0;
    bool recording = true;
    QObject::connect(recorder.get(), &AudioRecorder::dataAvailable,
                     [&](const QByteArray& piece) { pieces.append(piece); });
    QObject::connect(recorder.get(), &AudioRecorder::stopped, [&] { ++stopNotices; });
    // Counts the PCM the capture gives out until the recorder is stopped, to compare with the
    // recording's length. The cast relies on this platform's captures being QtCapture objects.
    QObject::connect(static_cast<QtCapture*>(capture.get()), &QtCapture::audio,
                     [&](const QByteArray& pcm) { result.captured += recording ? pcm.size() : 0; });
    recorder->start();
    if (!feedMicrophone(wavPath, feed))
        qWarning("paplay failed");
    recorder->stop();
    recording = false;
    // All data comes after the stop, never at once.
    if (!pieces.isEmpty() || stopNotices != 0) {
        result.bytes = "delivered before the stop";
        return result;
    }
    if (!QTest::qWaitFor([&] { return stopNotices > 0; }, 5000)) {
        result.bytes = "no stop notice";
        return result;
    }
    // Released before the notices are counted, so a second one sent directly by the ending capture
    // shows up in the result.
    capture->release();
    result.level = recorder->level();
    result.bytes = stopNotices == 1 ? AudioPlatform::join(pieces, QStringLiteral("audio/wav")).bytes
                                    : "stop notices: " + QByteArray::number(stopNotices);
    return result;
}

QByteArray recordMicrophone(QtAudioPlatform& platform, const QString& wavPath,
                            qsizetype* captured) {
    // The empty name selects the default microphone, which must therefore be the one the first
    // feed leads to.
    const Recording recording = record(platform, QString(), wavPath, firstFeed());
    if (captured)
        *captured = recording.captured;
    return recording.bytes;
}

MonitorTap::~MonitorTap() {
    // parec records without end, so it has to be killed; waiting then lets it finish before its
    // QProcess is destroyed.
    m_parec.kill();
    m_parec.waitForFinished();
}

bool MonitorTap::waitListening() {
    return QTest::qWaitFor([this] { return !m_pcm.isEmpty(); }, 5000);
}

bool MonitorTap::waitLouderThan(double level) {
    constexpr qsizetype tenth = 16000 / 10; // samples
    return QTest::qWaitFor(
        [&] {
            // Whole samples only: a read may end inside one.
            const qsizetype samples = m_pcm.size() / 2;
            // Looks at the latest tenth of a second only, so earlier silence does not dilute the
            // level. With 4001 bytes there are 2000 samples, and the window is the 3200 bytes from
            // offset 800. The length test comes first because sliced() needs a range inside the
            // data.
            return samples >= tenth && rms(m_pcm.sliced((samples - tenth) * 2, tenth * 2)) > level;
        },
        5000);
}

QByteArray MonitorTap::stop(double seconds) {
    // The length counts from the tap's start, not from this call, and the result holds everything
    // heard since then. Rounding to samples before doubling keeps it even: 0.5 s is 16000 bytes,
    // and 0 s returns without waiting for more.
    const qsizetype wanted = qsizetype(seconds * 16000) * 2;
    // A parec that has exited ends the wait early, since no more can come. Otherwise the limit is
    // the time asked for plus 10 s, so 2 s may take up to 12.
    if (!QTest::qWaitFor(
            [&] { return m_pcm.size() >= wanted || m_parec.state() != QProcess::Running; },
            int(seconds * 1000) + 10000))
        qWarning("The tap heard less than the %g s asked for.", seconds);
    m_pcm += m_parec.readAllStandardOutput();
    m_parec.kill();
    m_parec.waitForFinished();
    return m_pcm;
}

} // namespace soundcheck
