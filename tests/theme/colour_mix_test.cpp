/*
 * Mixes pairs of colours with mixColours and compares the result, alpha included, as 8-bit hex
 * text. The expected values follow one rule: red, green and blue are mixed as squares and then
 * rooted, while alpha is mixed directly. Qt Test runs mix once for each row that mix_data adds.
 */
#include "ui/theme/colour_mix.h"
#include "ui/theme/palette.h"

#include <QTest>

class ColourMixTest : public QObject {
    Q_OBJECT

private slots:
    void mix_data() {
        QTest::addColumn<QColor>("from");
        QTest::addColumn<QColor>("to");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("expected"); // #aarrggbb
        const QColor black(0, 0, 0), white(255, 255, 255);
        QTest::newRow("start is the first colour") << black << white << 0.0 << "#ff000000";
        QTest::newRow("end is the second colour") << black << white << 1.0 << "#ffffffff";
        // sqrt(0.5 × 255²) = 180.3, brighter than the plain average 128.
        QTest::newRow("black to white, half way") << black << white << 0.5 << "#ffb4b4b4";
        QTest::newRow("red to blue, half way")
            << QColor(255, 0, 0) << QColor(0, 0, 255) << 0.5 << "#ffb400b4";
        QTest::newRow("primary-500 to alert-500, half way")
            << palette::color("primary", 500) << palette::color("alert", 500) << 0.5 << "#ff9fe390";
        // 0.25 × 255 = 63.75, rounded to 64, which is hex 40.
        QTest::newRow("opacity mixes linearly")
            << QColor(255, 255, 255, 0) << QColor(255, 255, 255, 255) << 0.25 << "#40ffffff";
        QTest::newRow("overshoot past the end stays in range")
            << black << white << 1.2 << "#ffffffff";
        // Mixed as squares, a channel comes to 100² - 0.5 × (255² - 100²) = -17512, which has no
        // real root, and black is expected.
        QTest::newRow("overshoot before the start stays in range")
            << QColor(100, 100, 100) << white << -0.5 << "#ff000000";
    }
    void mix() {
        QFETCH(QColor, from);
        QFETCH(QColor, to);
        QFETCH(double, progress);
        QFETCH(QString, expected);
        QCOMPARE(mixColours(from, to, progress).name(QColor::HexArgb), expected);
    }
};

QTEST_APPLESS_MAIN(ColourMixTest)
#include "colour_mix_test.moc"
