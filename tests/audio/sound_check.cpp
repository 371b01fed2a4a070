#include "sound_check.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QtEndian>
#include <cmath>

namespace soundcheck {

std::optional<Wav> parseWav(const QByteArray& bytes) {
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    Wav wav;
    bool haveFormat = false;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) {
            const char* f = bytes.constData() + body;
            wav.format = qFromLittleEndian<quint16>(f);
            wav.channels = qFromLittleEndian<quint16>(f + 2);
            wav.sampleRate = int(qFromLittleEndian<quint32>(f + 4));
            wav.bitsPerSample = qFromLittleEndian<quint16>(f + 14);
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat || body + qsizetype(size) > bytes.size())
                return std::nullopt;
            wav.samples = bytes.mid(body, size);
            return wav;
        }
        at = body + size + (size % 2);
    }
    return std::nullopt;
}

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
