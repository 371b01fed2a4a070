/*
 * Checks where a picker's list opens next to its trigger, as plain geometry in a window whose top
 * left corner is the origin. The expected rectangles keep 4 px between trigger and list and 10 px
 * to the window's edges, and make the list at least as wide as the trigger. QTest runs place()
 * once for each row that place_data() adds.
 */
#include "ui/settings/picker/list_placement.h"

#include <QTest>

class ListPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void place_data() {
        QTest::addColumn<QRectF>("trigger");
        QTest::addColumn<QSizeF>("list");
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QRectF>("expected");
        QTest::addColumn<bool>("above");

        const QSizeF window(400, 600);
        const QRectF high(20, 100, 360, 48);
        const QRectF low(20, 400, 360, 48);
        QTest::newRow("below, 4 px under the trigger")
            << high << QSizeF(360, 300) << window << QRectF(20, 152, 360, 300) << false;
        QTest::newRow("as wide as the trigger when entries are narrower")
            << high << QSizeF(120, 72) << window << QRectF(20, 152, 360, 72) << false;
        // The trigger ends at 448, so the list starts at 452, and 452 + 138 = 590 is the lowest
        // bottom allowed in a window 600 px high.
        QTest::newRow("ends exactly 10 px above the bottom: still below")
            << low << QSizeF(360, 138) << window << QRectF(20, 452, 360, 138) << false;
        QTest::newRow("one pixel more: above, 4 px over the trigger")
            << low << QSizeF(360, 139) << window << QRectF(20, 257, 360, 139) << true;
        QTest::newRow("tall list above")
            << low << QSizeF(360, 300) << window << QRectF(20, 96, 360, 300) << true;
        // Starting at 300 the list would end at 450; the limit is 400 - 10 = 390, so it starts at
        // 390 - 150 = 240.
        QTest::newRow("wider than the trigger, pushed left to stay 10 px inside")
            << QRectF(300, 100, 80, 48) << QSizeF(150, 72) << window << QRectF(240, 152, 150, 72)
            << false;
        QTest::newRow("trigger at the left edge, pushed right")
            << QRectF(0, 100, 80, 48) << QSizeF(60, 72) << window << QRectF(10, 152, 80, 72)
            << false;
        // Below, 172 to 290 leaves 118 px; above, 10 to 116 leaves 106. Below wins and the height
        // is cut from 300 to 118.
        QTest::newRow("fits neither side: the roomier side, shortened")
            << QRectF(20, 120, 360, 48) << QSizeF(360, 300) << QSizeF(400, 300)
            << QRectF(20, 172, 360, 118) << false;
        QTest::newRow("fits neither side, more room above")
            << QRectF(20, 150, 360, 48) << QSizeF(360, 300) << QSizeF(400, 300)
            << QRectF(20, 10, 360, 136) << true;
    }

    void place() {
        QFETCH(QRectF, trigger);
        QFETCH(QSizeF, list);
        QFETCH(QSizeF, window);
        QFETCH(QRectF, expected);
        QFETCH(bool, above);
        const picker::ListPlacement placed =
            picker::placeList(trigger, list, QRectF(QPointF(0, 0), window));
        QCOMPARE(placed.rect, expected);
        QCOMPARE(placed.above, above);
    }
};

QTEST_APPLESS_MAIN(ListPlacementTest)
#include "list_placement_test.moc"
