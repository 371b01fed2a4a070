/*
 * Checks the resize band along a window's border in three steps: edge_band::width gives its
 * thickness for a DPI, edge_band::classify tells which edges a point touches, and
 * edge_band::cursorFor picks the arrow for those edges. Each step is tested alone, with the band
 * passed to classify as a plain number, so a wrong width cannot hide a wrong classification.
 * Points and windows share one coordinate system, and the window need not start at 0, 0.
 */
#include "ui/window/edge_band.h"

#include <QTest>

using Edges = std::optional<Qt::Edges>;
// QTest keeps column values by meta-type, so the optional has to be registered before addColumn
// and QFETCH can use it.
Q_DECLARE_METATYPE(Edges)

class EdgeBandTest : public QObject {
    Q_OBJECT

private slots:
    void bandWidth_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("band");
        // The widths are 5 × dpi / 96 rounded down: 144 gives 7.5 and so 7, 168 gives 8.75 and so
        // 8.
        QTest::newRow("100 %") << 96 << 5;
        QTest::newRow("125 %") << 120 << 6;
        QTest::newRow("150 %") << 144 << 7;
        QTest::newRow("175 %") << 168 << 8;
        QTest::newRow("200 %") << 192 << 10;
    }
    void bandWidth() {
        QFETCH(int, dpi);
        QFETCH(int, band);
        QCOMPARE(edge_band::width(dpi), band);
    }

    void classify_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QRect>("window");
        QTest::addColumn<int>("band");
        QTest::addColumn<Edges>("edges");

        // With a band of 5 the left band covers x 100 to 104 and the right one x 495 to 499; the
        // top covers y 50 to 54 and the bottom y 645 to 649. The rows sit on both sides of these
        // limits, where an off-by-one would show.
        const QRect normal(100, 50, 400, 600); // right edge at x 500, bottom at y 650
        const QRect scaled(100, 50, 600, 900); // the same window at 150 %: right 700, bottom 950
        // An empty optional means that the point is on no edge; it compares unequal to any set of
        // edges.
        const Edges inside;
        QTest::newRow("inside") << QPoint(300, 300) << normal << 5 << inside;
        QTest::newRow("left, first pixel")
            << QPoint(100, 300) << normal << 5 << Edges(Qt::LeftEdge);
        QTest::newRow("left, last band pixel")
            << QPoint(104, 300) << normal << 5 << Edges(Qt::LeftEdge);
        QTest::newRow("past the left band") << QPoint(105, 300) << normal << 5 << inside;
        QTest::newRow("right, last band pixel")
            << QPoint(495, 300) << normal << 5 << Edges(Qt::RightEdge);
        QTest::newRow("before the right band") << QPoint(494, 300) << normal << 5 << inside;
        QTest::newRow("top") << QPoint(300, 54) << normal << 5 << Edges(Qt::TopEdge);
        QTest::newRow("below the top band") << QPoint(300, 55) << normal << 5 << inside;
        QTest::newRow("bottom") << QPoint(300, 645) << normal << 5 << Edges(Qt::BottomEdge);
        QTest::newRow("above the bottom band") << QPoint(300, 644) << normal << 5 << inside;
        QTest::newRow("top-left") << QPoint(102, 52) << normal << 5
                                  << Edges(Qt::TopEdge | Qt::LeftEdge);
        QTest::newRow("top-right")
            << QPoint(499, 50) << normal << 5 << Edges(Qt::TopEdge | Qt::RightEdge);
        QTest::newRow("bottom-left")
            << QPoint(100, 649) << normal << 5 << Edges(Qt::BottomEdge | Qt::LeftEdge);
        QTest::newRow("bottom-right")
            << QPoint(499, 649) << normal << 5 << Edges(Qt::BottomEdge | Qt::RightEdge);

        // The band is counted in the same pixels as the window: the left one covers x 100 to 106,
        // and the right one starts at 700 − 7 = 693.
        QTest::newRow("150 %, left band is 7")
            << QPoint(106, 300) << scaled << 7 << Edges(Qt::LeftEdge);
        QTest::newRow("150 %, past the left band") << QPoint(107, 300) << scaled << 7 << inside;
        QTest::newRow("150 %, right band")
            << QPoint(693, 300) << scaled << 7 << Edges(Qt::RightEdge);
        QTest::newRow("150 %, before the right band") << QPoint(692, 300) << scaled << 7 << inside;
        QTest::newRow("150 %, bottom-right")
            << QPoint(699, 943) << scaled << 7 << Edges(Qt::BottomEdge | Qt::RightEdge);
        QTest::newRow("150 %, above the bottom band") << QPoint(300, 942) << scaled << 7 << inside;

        // Narrower or lower than two bands: opposite edges overlap and cancel out.
        const QRect narrow(0, 0, 8, 600);
        // In the narrow window the left band covers x 0 to 4 and the right one x 3 to 7, so x 4 is
        // in both. Such a point counts as inside even when it also touches the top: the whole
        // answer is empty, not just the horizontal part. The low window does the same with top and
        // bottom.
        const QRect low(0, 0, 400, 8);
        QTest::newRow("narrow, both sides") << QPoint(4, 300) << narrow << 5 << inside;
        QTest::newRow("narrow, both sides at the top") << QPoint(4, 1) << narrow << 5 << inside;
        QTest::newRow("narrow, left only") << QPoint(2, 300) << narrow << 5 << Edges(Qt::LeftEdge);
        QTest::newRow("narrow, right only")
            << QPoint(6, 300) << narrow << 5 << Edges(Qt::RightEdge);
        QTest::newRow("low, top and bottom") << QPoint(200, 4) << low << 5 << inside;
        QTest::newRow("low, top and bottom at the left") << QPoint(1, 4) << low << 5 << inside;
        QTest::newRow("low, bottom-right")
            << QPoint(399, 6) << low << 5 << Edges(Qt::BottomEdge | Qt::RightEdge);
    }
    void classify() {
        QFETCH(QPoint, point);
        QFETCH(QRect, window);
        QFETCH(int, band);
        QFETCH(Edges, edges);
        QCOMPARE(edge_band::classify(point, window, band), edges);
    }

    void cursor_data() {
        // This column holds plain edges, not the optional: a cursor is asked for once a point is
        // known to be on an edge. Single edges are wrapped because a row's value must have exactly
        // the column's type.
        QTest::addColumn<Qt::Edges>("edges");
        QTest::addColumn<Qt::CursorShape>("shape");
        QTest::newRow("left") << Qt::Edges(Qt::LeftEdge) << Qt::SizeHorCursor;
        QTest::newRow("right") << Qt::Edges(Qt::RightEdge) << Qt::SizeHorCursor;
        QTest::newRow("top") << Qt::Edges(Qt::TopEdge) << Qt::SizeVerCursor;
        QTest::newRow("bottom") << Qt::Edges(Qt::BottomEdge) << Qt::SizeVerCursor;
        // Opposite corners share an arrow, since both are dragged along the same diagonal.
        QTest::newRow("top-left") << (Qt::TopEdge | Qt::LeftEdge) << Qt::SizeFDiagCursor;
        QTest::newRow("bottom-right") << (Qt::BottomEdge | Qt::RightEdge) << Qt::SizeFDiagCursor;
        QTest::newRow("top-right") << (Qt::TopEdge | Qt::RightEdge) << Qt::SizeBDiagCursor;
        QTest::newRow("bottom-left") << (Qt::BottomEdge | Qt::LeftEdge) << Qt::SizeBDiagCursor;
    }
    void cursor() {
        QFETCH(Qt::Edges, edges);
        QFETCH(Qt::CursorShape, shape);
        QCOMPARE(edge_band::cursorFor(edges), shape);
    }
};

QTEST_APPLESS_MAIN(EdgeBandTest)
#include "edge_band_test.moc"
