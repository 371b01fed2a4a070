#include "sound_check.h"

#include "audio/qt_audio_platform.h"
#include "audio/qt_capture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QtEndian>
#include <cmath>

namespace soundcheck {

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

QString speak(const QString& dir, const QString& text) {
    const QString path = QDir(dir).filePath(QStringLiteral("speech.wav"));
    QProcess::execute(QStringLiteral("flite"),
                      {QStringLiteral("-t"), text, QStringLiteral("-o"), path});
    return path;
}

bool feedMicrophone(const QString& wavPath) {
    QProcess paplay;
    // A short latency: a null sink otherwise renders in 2 s blocks.
    paplay.start(QStringLiteral("paplay"),
                 {QStringLiteral("--latency-msec=20"),
                  QStringLiteral("--device=") +
                      qEnvironmentVariable("ZARNU_TEST_MIC_FEED", QStringLiteral("mic_feed")),
                  wavPath});
    // The event loop keeps running meanwhile: the program under test records on it.
    QElapsedTimer timer;
    timer.start();
    while (paplay.state() != QProcess::NotRunning && timer.elapsed() < 30000)
        QTest::qWait(20);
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
    m_parec.waitForStarted();
}

QByteArray recordMicrophone(QtAudioPlatform& platform, const QString& wavPath,
                            qsizetype* captured) {
    const auto capture = QCoro::waitFor(platform.openCapture());
    const auto recorder = platform.createRecorder(capture);
    QList<QByteArray> pieces;
    int stopNotices = 0;
    bool recording = true;
    qsizetype pcmBytes = 0;
    QObject::connect(recorder.get(), &AudioRecorder::dataAvailable,
                     [&](const QByteArray& piece) { pieces.append(piece); });
    QObject::connect(recorder.get(), &AudioRecorder::stopped, [&] { ++stopNotices; });
    QObject::connect(static_cast<QtCapture*>(capture.get()), &QtCapture::audio,
                     [&](const QByteArray& pcm) { pcmBytes += recording ? pcm.size() : 0; });
    recorder->start();
    if (!feedMicrophone(wavPath))
        qWarning("paplay failed");
    recorder->stop();
    recording = false;
    if (captured)
        *captured = pcmBytes;
    // All data comes after the stop, never at once.
    if (!pieces.isEmpty() || stopNotices != 0)
        return "delivered before the stop";
    if (!QTest::qWaitFor([&] { return stopNotices > 0; }, 5000))
        return "no stop notice";
    capture->release();
    if (stopNotices != 1)
        return "stop notices: " + QByteArray::number(stopNotices);
    return AudioPlatform::join(pieces, QStringLiteral("audio/wav")).bytes;
}

MonitorTap::~MonitorTap() {
    m_parec.kill();
    m_parec.waitForFinished();
}

QByteArray MonitorTap::stop(double seconds) {
    const qsizetype wanted = qsizetype(seconds * 16000) * 2;
    QElapsedTimer timer;
    timer.start();
    while (m_pcm.size() < wanted && m_parec.state() == QProcess::Running &&
           timer.elapsed() < qint64(seconds * 1000) + 10000)
        QTest::qWait(20);
    m_pcm += m_parec.readAllStandardOutput();
    m_parec.kill();
    m_parec.waitForFinished();
    return m_pcm;
}

} // namespace soundcheck
