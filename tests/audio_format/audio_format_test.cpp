// The speech encoder of the app's recordings and the Ogg Opus reader of the local Space.
#include "audio_format/ogg_opus.h"

#include <QTest>
#include <QtEndian>
#include <cmath>

namespace {

constexpr int rate = oggopus::SpeechEncoder::sampleRate;

// `frames` of a 440 Hz tone at 16 kHz as little-endian bytes, starting at frame `from`.
QByteArray tone(int from, int frames) {
    QByteArray pcm(frames * 2, Qt::Uninitialized);
    for (int f = 0; f < frames; ++f)
        qToLittleEndian(qint16(std::lround(8000 * std::sin(2 * M_PI * 440 * (from + f) / rate))),
                        pcm.data() + 2 * f);
    return pcm;
}

double rms(const QList<qint16>& samples) {
    double sum = 0;
    for (const qint16 sample : samples)
        sum += double(sample) * sample;
    return samples.isEmpty() ? 0 : std::sqrt(sum / double(samples.size()));
}

} // namespace

class AudioFormatTest : public QObject {
    Q_OBJECT

private slots:
    void encodesSpeechAsItArrives() {
        oggopus::SpeechEncoder encoder;
        // Ten seconds in the tenths of a second a microphone delivers.
        const int chunk = rate / 10;
        qsizetype afterOneSecond = 0;
        for (int i = 0; i < 100; ++i) {
            encoder.write(tone(i * chunk, chunk));
            if (i == 9)
                afterOneSecond = encoder.fileSize();
        }
        const qsizetype beforeFinish = encoder.fileSize();
        const QByteArray file = encoder.finish();

        // Pages reach the file while recording goes on (the headers take about 600 bytes, half a
        // second of sound about 1500); finishing adds only the last of them.
        QVERIFY2(afterOneSecond > 600 + 1500, qPrintable(QString::number(afterOneSecond)));
        QVERIFY2(file.size() - beforeFinish < file.size() / 10,
                 qPrintable(QStringLiteral("%1 of %2").arg(beforeFinish).arg(file.size())));
        // About 24 kbit/s: no more than 4 KB a second of sound.
        QVERIFY2(file.size() / 10 < 4000, qPrintable(QString::number(file.size())));

        const Pcm16 decoded = oggopus::decode(file);
        QCOMPARE(decoded.channels, 1);
        QCOMPARE(decoded.sampleRate, 48000);
        QCOMPARE(decoded.samples.size(), 10 * 48000);
        const double level = rms(decoded.samples);
        QVERIFY2(std::abs(level - 8000 / std::sqrt(2.0)) < 600, qPrintable(QString::number(level)));
    }

    void keepsSamplesSplitAcrossWrites() {
        // A sample whose two bytes arrive in separate deliveries is still one sample: the sound
        // is the same, but for the encoder's rounding (a byte lost or doubled would shift it all).
        const QByteArray pcm = tone(0, rate / 2);
        oggopus::SpeechEncoder whole;
        whole.write(pcm);
        oggopus::SpeechEncoder split;
        split.write(pcm.left(301));
        split.write(pcm.mid(301, 1000));
        split.write(pcm.mid(1301));
        const Pcm16 a = oggopus::decode(whole.finish());
        const Pcm16 b = oggopus::decode(split.finish());
        QCOMPARE(b.samples.size(), a.samples.size());
        int largest = 0;
        for (qsizetype i = 0; i < a.samples.size(); ++i)
            largest = qMax(largest, std::abs(a.samples[i] - b.samples[i]));
        QVERIFY2(largest < 50, qPrintable(QString::number(largest)));
    }

    void shortestRecordings_data() {
        QTest::addColumn<QByteArray>("pcm");
        QTest::addColumn<qsizetype>("samplesAt48k");
        QTest::newRow("nothing") << QByteArray() << qsizetype(-1);
        QTest::newRow("half a sample") << QByteArray(1, '\x10') << qsizetype(-1);
        QTest::newRow("one frame") << tone(100, 1) << qsizetype(3);
        QTest::newRow("one Opus frame") << tone(0, rate / 50) << qsizetype(960);
    }

    void shortestRecordings() {
        QFETCH(QByteArray, pcm);
        QFETCH(qsizetype, samplesAt48k);
        oggopus::SpeechEncoder encoder;
        encoder.write(pcm);
        const QByteArray file = encoder.finish();
        // No sound makes no file at all, so nothing is sent.
        QCOMPARE(file.isEmpty(), samplesAt48k < 0);
        if (samplesAt48k < 0)
            return;
        QCOMPARE(oggopus::decode(file).samples.size(), samplesAt48k);
    }
};

QTEST_GUILESS_MAIN(AudioFormatTest)
#include "audio_format_test.moc"
