#include "audio_format/pcm16.h"

#include <QTest>
#include <cmath>
#include <numbers>

namespace {

// One second of a tone at `frequency` Hz, at a third of full scale, in each channel; the second
// channel's is inverted when `opposed`.
Pcm16 tone(int rate, double frequency, int channels = 1, bool opposed = false) {
    Pcm16 pcm{rate, channels, {}};
    for (int i = 0; i < rate; ++i) {
        const double value = 10000 * std::sin(2 * std::numbers::pi * frequency * i / rate);
        for (int c = 0; c < channels; ++c)
            pcm.samples += qint16(std::lround(c == 1 && opposed ? -value : value));
    }
    return pcm;
}

// Root mean square of the middle half, away from the edges where the filter has less to see.
double middleRms(const Pcm16& pcm) {
    const qsizetype size = pcm.samples.size();
    double energy = 0;
    for (qsizetype i = size / 4; i < size * 3 / 4; ++i)
        energy += double(pcm.samples[i]) * pcm.samples[i];
    return std::sqrt(energy / double(size / 2));
}

// How many times the middle half goes from below zero to zero or above, per second.
double middleFrequency(const Pcm16& pcm) {
    const qsizetype size = pcm.samples.size();
    int rises = 0;
    for (qsizetype i = size / 4 + 1; i < size * 3 / 4; ++i)
        rises += pcm.samples[i - 1] < 0 && pcm.samples[i] >= 0;
    return rises * 2.0 * pcm.sampleRate / double(size);
}

} // namespace

// Recordings and voices come at any rate; the recogniser takes 16 kHz mono. What lies in the band
// both rates hold must come through unchanged, and nothing above it may fold back into it.
class ResamplingTest : public QObject {
    Q_OBJECT

private slots:
    void keepsTheSharedBandAndDropsTheRest_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("opposed");
        // Expected level out, as a share of the tone's level in.
        QTest::addColumn<double>("level");

        QTest::newRow("speech tone from 22050 Hz") << 22050 << 1000.0 << 1 << false << 1.0;
        QTest::newRow("speech tone from 48000 Hz stereo") << 48000 << 3000.0 << 2 << false << 1.0;
        QTest::newRow("speech tone from 8000 Hz") << 8000 << 1000.0 << 1 << false << 1.0;
        QTest::newRow("speech tone at 16000 Hz") << 16000 << 440.0 << 1 << false << 1.0;
        // Linear interpolation folded a 10 kHz hiss at 22050 Hz back to 6 kHz nearly unweakened.
        QTest::newRow("10 kHz from 22050 Hz") << 22050 << 10000.0 << 1 << false << 0.0;
        QTest::newRow("12 kHz from 44100 Hz") << 44100 << 12000.0 << 1 << false << 0.0;
        QTest::newRow("9 kHz from 48000 Hz") << 48000 << 9000.0 << 1 << false << 0.0;
        QTest::newRow("channels in opposition") << 16000 << 440.0 << 2 << true << 0.0;
    }

    void keepsTheSharedBandAndDropsTheRest() {
        QFETCH(int, rate);
        QFETCH(double, frequency);
        QFETCH(int, channels);
        QFETCH(bool, opposed);
        QFETCH(double, level);

        const Pcm16 in = tone(rate, frequency, channels, opposed);
        const Pcm16 out = toMono(in, 16000);
        QCOMPARE(out.sampleRate, 16000);
        QCOMPARE(out.channels, 1);
        QCOMPARE(out.samples.size(), 16000);

        const double inRms = 10000 / std::numbers::sqrt2;
        const double outLevel = middleRms(out) / inRms;
        if (level > 0) {
            QVERIFY2(std::abs(outLevel - level) < 0.02, QByteArray::number(outLevel).constData());
            QVERIFY2(std::abs(middleFrequency(out) - frequency) < frequency * 0.01,
                     QByteArray::number(middleFrequency(out)).constData());
        } else {
            QVERIFY2(outLevel < 0.01, QByteArray::number(outLevel).constData());
        }
    }

    void shortAndEmptyRecordings() {
        QCOMPARE(toMono(Pcm16{22050, 1, {}}, 16000).samples.size(), 0);
        const Pcm16 one = toMono(Pcm16{44100, 2, {1000, 1000}}, 16000);
        QCOMPARE(one.samples.size(), 1);
        QVERIFY(std::abs(one.samples[0]) <= 1000);
    }
};

QTEST_GUILESS_MAIN(ResamplingTest)
#include "resampling_test.moc"
