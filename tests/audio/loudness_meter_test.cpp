// The recorder's level meter on sound made here: the loudest whole 20 ms window, however the
// sound is cut into pieces.
#include "audio/loudness_meter.h"

#include <QTest>
#include <QtEndian>
#include <cmath>

namespace {

constexpr int rate = 16000;
constexpr int window = rate / 50;

// 16-bit little-endian samples of a 400 Hz tone (a whole number of periods in a window) at this
// peak, for `count` samples.
QByteArray tone(double peak, int count) {
    QByteArray pcm(count * 2, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        qToLittleEndian<qint16>(
            qint16(std::lround(peak * 32767 * std::sin(2 * M_PI * 400 * i / rate))),
            pcm.data() + 2 * i);
    return pcm;
}

QByteArray silence(int count) {
    return QByteArray(count * 2, '\0');
}

} // namespace

class LoudnessMeterTest : public QObject {
    Q_OBJECT

private slots:
    void loudestWholeWindow_data() {
        QTest::addColumn<QByteArray>("pcm");
        QTest::addColumn<double>("expected");
        const double half = 0.5 / std::sqrt(2.0); // RMS of a tone peaking at half scale
        QTest::newRow("silence") << silence(rate) << 0.0;
        QTest::newRow("tone") << tone(0.5, rate) << half;
        QTest::newRow("quiet, then a loud window") << silence(window * 3) + tone(0.01, window * 5) +
                                                          tone(0.5, window) + silence(window * 2)
                                                   << half;
        // A burst that straddles two windows counts half in each.
        QTest::newRow("burst across windows")
            << silence(window / 2) + tone(0.5, window) + silence(window * 2)
            << half / std::sqrt(2.0);
        QTest::newRow("less than a window") << tone(0.5, window - 1) << 0.0;
    }

    void loudestWholeWindow() {
        QFETCH(QByteArray, pcm);
        QFETCH(double, expected);
        // Whole, then in pieces that split samples between them.
        for (const int piece : {int(pcm.size()), 1, 3, 641}) {
            LoudnessMeter meter(rate);
            for (qsizetype at = 0; at < pcm.size(); at += piece)
                meter.write(pcm.mid(at, piece));
            QVERIFY2(std::abs(meter.loudest() - expected) < 0.002,
                     qPrintable(
                         QStringLiteral("pieces of %1 bytes: %2").arg(piece).arg(meter.loudest())));
        }
    }
};

QTEST_GUILESS_MAIN(LoudnessMeterTest)
#include "loudness_meter_test.moc"
