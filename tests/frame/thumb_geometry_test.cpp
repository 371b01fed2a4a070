/*
 * Checks the scroll thumb's arithmetic in both directions: thumb::place turns a scroll offset into
 * a thumb length and position, and thumb::offsetFor turns a pointer position back into an offset.
 * The data slots feed rows to the slot of the same name, and the last test runs one function's
 * result through the other. The cases are plain calculations, so no application object is created.
 */
#include "ui/frame/scroll/thumb_geometry.h"

#include <QTest>

// The content area of the 400 × 600 window is 568 px high; its bar's track is 566 px.
class ThumbGeometryTest : public QObject {
    Q_OBJECT

private slots:
    void place_data() {
        QTest::addColumn<double>("viewport");
        QTest::addColumn<double>("content");
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("position");
        // The length is track × viewport / content: 566 × 568 / 1136 = 283. The position is the
        // scrolled share of the travel left over: 284 of 568 is half, and half of 566 − 283 is
        // 141.5.
        QTest::newRow("twice as tall, at the top") << 568.0 << 1136.0 << 0.0 << 283.0 << 0.0;
        QTest::newRow("twice as tall, half way") << 568.0 << 1136.0 << 284.0 << 283.0 << 141.5;
        QTest::newRow("twice as tall, at the end") << 568.0 << 1136.0 << 568.0 << 283.0 << 283.0;
        // The proportional length would be 5.66 px, so the minimum applies. The travel has to
        // follow from it too: 566 − 18 = 548.
        QTest::newRow("100 times as tall: the minimum 18 px")
            << 568.0 << 56800.0 << 0.0 << 18.0 << 0.0;
        QTest::newRow("100 times as tall, at the end: the thumb reaches the track's end")
            << 568.0 << 56800.0 << 56232.0 << 18.0 << 548.0;
        QTest::newRow("just over the minimum")
            << 568.0 << 17000.0 << 0.0 << 566 * 568 / 17000.0 << 0.0;
        QTest::newRow("as tall as the area: the whole track")
            << 568.0 << 568.0 << 0.0 << 566.0 << 0.0;
        QTest::newRow("shorter than the area") << 568.0 << 100.0 << 0.0 << 566.0 << 0.0;
        QTest::newRow("scrolled past the top (overshoot) stays in the track")
            << 568.0 << 1136.0 << -40.0 << 283.0 << 0.0;
        QTest::newRow("scrolled past the end stays in the track")
            << 568.0 << 1136.0 << 900.0 << 283.0 << 283.0;
    }
    void place() {
        QFETCH(double, viewport);
        QFETCH(double, content);
        QFETCH(double, offset);
        QFETCH(double, length);
        QFETCH(double, position);
        const auto thumb = thumb::place(566, viewport, content, offset);
        QCOMPARE(thumb.length, length);
        QCOMPARE(thumb.position, position);
    }

    // The thumb fills all 10 px and has no travel left, which offsetFor has to answer with 0
    // rather than divide by.
    void aTrackShorterThanTheMinimumHoldsTheThumb() {
        const auto thumb = thumb::place(10, 568, 56800, 1000);
        QCOMPARE(thumb.length, 10.0);
        QCOMPARE(thumb.position, 0.0);
        QCOMPARE(thumb::offsetFor(10, 568, 56800, 5, 5), 0.0);
    }

    void offsetFor_data() {
        QTest::addColumn<double>("content");
        QTest::addColumn<double>("pointer");
        QTest::addColumn<double>("grab");
        QTest::addColumn<double>("offset");
        // Twice as tall: the thumb (283 px) travels 283 px for 568 px of content.
        QTest::newRow("thumb's top at the track's top") << 1136.0 << 100.0 << 100.0 << 0.0;
        // Pointer 283 less grab 141.5 puts the thumb's top at 141.5 of 283, so the offset is half
        // of 568.
        QTest::newRow("centre held, half way") << 1136.0 << 283.0 << 141.5 << 284.0;
        QTest::newRow("pulled above the track") << 1136.0 << 20.0 << 141.5 << 0.0;
        QTest::newRow("pulled below the track") << 1136.0 << 560.0 << 10.0 << 568.0;
        QTest::newRow("100 times as tall, centre at the middle")
            << 56800.0 << 283.0 << 9.0 << 56232.0 * 274 / 548;
        QTest::newRow("nothing to scroll") << 300.0 << 400.0 << 10.0 << 0.0;
    }
    void offsetFor() {
        QFETCH(double, content);
        QFETCH(double, pointer);
        QFETCH(double, grab);
        QFETCH(double, offset);
        QCOMPARE(thumb::offsetFor(566, 568, content, pointer, grab), offset);
    }

    // Dragging keeps the held point of the thumb under the pointer.
    void heldPointStaysUnderThePointer() {
        for (double content : {1136.0, 5000.0, 56800.0}) {
            // The thumb's top lands between 18 and 238, within the shortest travel of the three
            // contents (283), so clamping never breaks the round trip.
            for (double pointer : {30.0, 150.0, 250.0}) {
                const double grab = 12;
                const double offset = thumb::offsetFor(566, 568, content, pointer, grab);
                QCOMPARE(thumb::place(566, 568, content, offset).position + grab, pointer);
            }
        }
    }
};

QTEST_APPLESS_MAIN(ThumbGeometryTest)
#include "thumb_geometry_test.moc"
