#include "ui/theme/box_shadow_painting.h"

#include <QTest>
#include <cstdlib>

// Shadows as style sheets draw them: the box grown by the spread, moved by the offset, blurred by
// a Gaussian of half the blur length.
class BoxShadowTest : public QObject {
    Q_OBJECT

    static int alphaAt(const QImage& image, int margin, QPoint inBox) {
        return qAlpha(image.pixel(inBox + QPoint(margin, margin)));
    }

private slots:
    void imageReachesTheMargin() {
        const BoxShadowStyle style{6, 0, 10, 15, -3};
        QCOMPARE(boxShadowMargin(style), 30); // 1.5 × 15 − 3 + 10, rounded up
        const QImage image = paintBoxShadow(style, QSizeF(200, 100), Qt::black, 1);
        QCOMPARE(image.size(), QSize(260, 160));
        const QImage doubled = paintBoxShadow(style, QSizeF(200, 100), Qt::black, 2);
        QCOMPARE(doubled.size(), QSize(520, 320));
        // The same shadow at twice the pixels: alike where the shadow fades below the box.
        const int single = qAlpha(image.pixel(130, 80 + 55));
        QVERIFY(single > 20 && single < 235);
        QVERIFY(std::abs(qAlpha(doubled.pixel(261, 160 + 2 * 55 + 1)) - single) < 8);
    }

    // Each row: a style, a point relative to the 200 × 100 box, and the alpha expected there.
    void coverage_data() {
        QTest::addColumn<double>("offsetY");
        QTest::addColumn<double>("blur");
        QTest::addColumn<double>("spread");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<int>("highest");
        QTest::newRow("sharp: inside") << 0.0 << 0.0 << 0.0 << QPoint(100, 50) << 255 << 255;
        QTest::newRow("sharp: outside") << 0.0 << 0.0 << 0.0 << QPoint(100, 101) << 0 << 0;
        QTest::newRow("sharp, moved down: below the box")
            << 10.0 << 0.0 << 0.0 << QPoint(100, 105) << 255 << 255;
        QTest::newRow("sharp, moved down: under the top edge")
            << 10.0 << 0.0 << 0.0 << QPoint(100, 5) << 0 << 0;
        QTest::newRow("sharp, shrunk: inside the edge")
            << 0.0 << 0.0 << -4.0 << QPoint(100, 2) << 0 << 0;
        QTest::newRow("blurred: middle stays solid")
            << 0.0 << 15.0 << 0.0 << QPoint(100, 50) << 254 << 255;
        QTest::newRow("blurred: half at the edge")
            << 0.0 << 15.0 << 0.0 << QPoint(100, 100) << 110 << 145;
        QTest::newRow("blurred: faint one σ out")
            << 0.0 << 15.0 << 0.0 << QPoint(100, 107) << 25 << 60;
        QTest::newRow("blurred: gone three σ out")
            << 0.0 << 15.0 << 0.0 << QPoint(100, 124) << 0 << 1;
        QTest::newRow("list shadow: shows below the box")
            << 10.0 << 15.0 << -3.0 << QPoint(100, 105) << 110 << 200;
        QTest::newRow("list shadow: hidden above it")
            << 10.0 << 15.0 << -3.0 << QPoint(100, -3) << 0 << 6;
    }
    void coverage() {
        QFETCH(double, offsetY);
        QFETCH(double, blur);
        QFETCH(double, spread);
        QFETCH(QPoint, point);
        QFETCH(int, lowest);
        QFETCH(int, highest);
        const BoxShadowStyle style{6, 0, offsetY, blur, spread};
        const QImage image = paintBoxShadow(style, QSizeF(200, 100), Qt::black, 1);
        const int alpha = alphaAt(image, boxShadowMargin(style), point);
        QVERIFY2(alpha >= lowest && alpha <= highest, qPrintable(QString::number(alpha)));
    }

    // The colour is painted opaque; its own opacity is applied when the image is drawn.
    void colourIsKeptOpaque() {
        const QImage image =
            paintBoxShadow(BoxShadowStyle{}, QSizeF(10, 10), QColor(20, 40, 60, 25), 1);
        QCOMPARE(image.pixel(5, 5), qRgba(20, 40, 60, 255));
    }

    // A spread that swallows the box leaves no shadow at all.
    void shrunkAwayDrawsNothing() {
        const BoxShadowStyle style{0, 0, 0, 4, -20};
        const QImage image = paintBoxShadow(style, QSizeF(30, 30), Qt::black, 1);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(qAlpha(image.pixel(x, y)), 0);
    }
};

QTEST_GUILESS_MAIN(BoxShadowTest)
#include "box_shadow_test.moc"
