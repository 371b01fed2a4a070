/*
 * Tests the record button's logic without showing a window, by calling the functions and small
 * classes behind it directly. Most tests are tables of inputs and expected results. The icon paths
 * link several of them: the looks must hold paths that the parser accepts, and the outline is
 * measured on a parsed path. The blur is judged by summing and probing pixels of painted images,
 * and the tooltip by replaying named events and by placing rectangles in a window.
 */
#include "ui/translate/button/disc_painting.h"
#include "ui/translate/button/outline_drawing.h"
#include "ui/translate/button/record_button_look.h"
#include "ui/translate/button/svg_path.h"
#include "ui/translate/tooltip/tooltip_opening.h"
#include "ui/translate/tooltip/tooltip_placement.h"

#include <QSignalSpy>
#include <QTest>

using tooltip::Side;
// Lets Side be the type of a test column. The macro has to stand at global scope, so it comes
// before the unnamed namespace.
Q_DECLARE_METATYPE(Side)

namespace {

// Lists a path's elements without their kinds. A cubic counts as three, its two control points and
// its end, so the "smooth cubic" row, a move and two curves, expects seven points.
QList<QPointF> pointsOf(const QPainterPath& path) {
    QList<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i)
        points << QPointF(path.elementAt(i));
    return points;
}

} // namespace

// The record button's pure parts: look by colour name, icon paths and their progressive outline,
// the blur, and the tooltip's opening rules and placement.
class RecordButtonLogicTest : public QObject {
    Q_OBJECT

private slots:
    void lookByColourName_data() {
        QTest::addColumn<QString>("colourName");
        QTest::addColumn<QString>("centre");
        QTest::addColumn<QString>("edge");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("fill");
        QTest::addColumn<double>("drawnLengths");
        QTest::addColumn<double>("size");
        // hsl(164 83% 60%), hsl(164 85% 65%); hsl(60 65% 55%), hsl(60 70% 65%);
        // hsl(240 65% 55%), hsl(240 70% 65%).
        QTest::newRow("idle") << "primary"
                              << "#44eec1"
                              << "#5af2c9"
                              << "speaking-head"
                              << "#135342" << 2.0 << 64.0;
        QTest::newRow("recording") << "recording"
                                   << "#d7d742"
                                   << "#e4e467"
                                   << "pause"
                                   << "#373715" << 1.0 << 64.0;
        // An empty fill stands for an icon without one.
        QTest::newRow("loading") << "loading"
                                 << "#4242d7"
                                 << "#6767e4"
                                 << "spinner"
                                 << "" << 1.0 << 32.0;
    }
    void lookByColourName() {
        QFETCH(QString, colourName);
        const auto look = recordbutton::lookFor(colourName);
        // A failed QVERIFY leaves the function, which keeps the lines below from reading a look
        // that is not there.
        QVERIFY(look);
        QTEST(look->gradient.centre.name(), "centre");
        QTEST(look->gradient.edge.name(), "edge");
        QTEST(look->icon.name, "icon");
        // name() of an invalid QColor is "#000000", so a missing fill would look like black if it
        // were not turned into an empty string first.
        QTEST(look->icon.fill.isValid() ? look->icon.fill.name() : QString(), "fill");
        QTEST(look->icon.drawnLengths, "drawnLengths");
        QTEST(look->icon.size, "size");
        // Ties the looks to the parser: an icon path using a command that parseSvgPath refuses,
        // such as an arc, fails here.
        QVERIFY(parseSvgPath(look->icon.path));
    }

    void unknownColourNameLooksIdle() {
        QVERIFY(!recordbutton::lookFor("red"));
        RecordButtonLook look;
        QSignalSpy changed(&look, &RecordButtonLook::lookChanged);
        look.setColourName("recording");
        QCOMPARE(look.iconName(), "pause");
        // Has to come before the call that warns. It also makes the warning required, since the
        // test fails if the message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no look for .*\"red\""));
        look.setColourName("red");
        QCOMPARE(look.iconName(), "speaking-head");
        QCOMPARE(look.centreColour().name(), "#44eec1");
        // One signal for the change to recording and one for the fall back to the idle look.
        QCOMPARE(changed.count(), 2);
    }

    void readsSvgPathData_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QList<QPointF>>("points");
        // The last V5 already returns to the start, so Z adds no sixth point.
        QTest::newRow("lines, horizontal and vertical, close")
            << "M6 5H8V19H6V5Z" << QList<QPointF>{{6, 5}, {8, 5}, {8, 19}, {6, 19}, {6, 5}};
        QTest::newRow("pairs after a moveto are linetos")
            << "M1 1 2 2 3 1" << QList<QPointF>{{1, 1}, {2, 2}, {3, 1}};
        // A second dot or a minus sign starts a new number, and a pair after l is another relative
        // line. From (1, -1), .5.5 leads to (1.5, -0.5) and -1.5e0,0 to (0, -0.5); h2 and v-1 then
        // give (2, -0.5) and (2, -1.5).
        QTest::newRow("packed numbers and relative commands")
            << "m1-1l.5.5-1.5e0,0h2v-1"
            << QList<QPointF>{{1, -1}, {1.5, -0.5}, {0, -0.5}, {2, -0.5}, {2, -1.5}};
        // s reflects the previous curve's second control point about the current point.
        QTest::newRow("smooth cubic")
            << "M0 0C0 1 1 2 2 2s2-1 2-2"
            << QList<QPointF>{{0, 0}, {0, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 1}, {4, 0}};
        // (2, 2) comes twice in a row: first as the end of the closing line, then as the move that
        // opens the next subpath before the line to (0, 0).
        QTest::newRow("drawing after a close starts at the subpath's start")
            << "M2 2L4 2L4 4ZL0 0"
            << QList<QPointF>{{2, 2}, {4, 2}, {4, 4}, {2, 2}, {2, 2}, {0, 0}};
    }
    void readsSvgPathData() {
        QFETCH(QString, data);
        const auto path = parseSvgPath(data);
        QVERIFY(path);
        QTEST(pointsOf(*path), "points");
    }

    // In the last two rows the path starts well and goes wrong later: the whole text must be
    // refused, not cut off at the last readable command.
    void refusesWhatItCannotRead_data() {
        QTest::addColumn<QString>("data");
        QTest::newRow("no moveto first") << "L1 1";
        QTest::newRow("missing number") << "M1 1L2";
        QTest::newRow("arc") << "M0 0A1 1 0 0 1 2 2";
        QTest::newRow("garbage") << "M0 0 L1 x";
    }
    void refusesWhatItCannotRead() {
        QFETCH(QString, data);
        QVERIFY(!parseSvgPath(data));
    }

    // The pause icon is two 2 × 14 bars, 32 units around each: the outline is drawn through the
    // first bar and then the second, never both at once.
    void outlineIsDrawnAlongThePath() {
        const OutlineDrawing drawing(*parseSvgPath("M6 5H8V19H6V5ZM16 5H18V19H16V5Z"), 64.0 / 24);
        // Each bar is 2 + 14 + 2 + 14 = 32 long. The length stays in the path's own units and is
        // not multiplied by the constructor's second argument.
        QCOMPARE(drawing.length(), 64.0);
        QVERIFY(drawing.leadingPart(0).isEmpty());

        // 9 units are 2 along the top to (8, 5) and 7 down the side to (8, 12). The second bar
        // must not have begun.
        const QPainterPath firstSide = drawing.leadingPart(9);
        QCOMPARE(firstSide.currentPosition(), QPointF(8, 12));
        QCOMPARE(firstSide.toSubpathPolygons().size(), 1);

        // 33 units use up the 32 of the first bar and leave 1 for the second, from (16, 5) to (17,
        // 5).
        const QPainterPath intoSecond = drawing.leadingPart(33);
        const auto bars = intoSecond.toSubpathPolygons();
        QCOMPARE(bars.size(), 2);
        QVERIFY(bars[0].isClosed());
        QCOMPARE(bars[1].first(), QPointF(16, 5));
        QCOMPARE(bars[1].last(), QPointF(17, 5));

        // A length beyond the end gives the whole outline, so callers may overshoot.
        QCOMPARE(pointsOf(drawing.leadingPart(1000)), pointsOf(drawing.leadingPart(64)));
    }

    // Curves are followed closely: a circle of radius 10 is about 62.8 long.
    void curvedOutlineLength() {
        QPainterPath circle;
        circle.addEllipse(QPointF(12, 12), 10, 10);
        const OutlineDrawing drawing(circle, 64.0 / 24);
        QVERIFY2(std::abs(drawing.length() - 2 * M_PI * 10) < 0.05,
                 qPrintable(QString::number(drawing.length())));
    }

    // The blur spreads a disc's edge without losing or making light.
    void blurSpreadsAndKeepsCoverage() {
        DiscStyle style;
        style.diameter = 40;
        // The same colour at centre and edge takes the gradient out of the picture; only alpha is
        // measured below.
        style.centre = style.edge = Qt::white;
        const QImage sharp = paintDisc(style, QSizeF(100, 100), 1);
        // The blur value is the σ of the spread. With radius 20 and a reach of three σ, the light
        // ends 35 px from the centre, inside the 50 px to the image's border, so none is cut off
        // and the sums can be compared.
        style.blur = 5;
        const QImage soft = paintDisc(style, QSizeF(100, 100), 1);
        auto coverage = [](const QImage& image) {
            qint64 sum = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    sum += qAlpha(image.pixel(x, y));
            return sum;
        };
        // The disc covers about 1257 px at alpha 255, a sum near 320,000, so the two may differ by
        // about 3,200.
        QVERIFY(std::abs(coverage(soft) - coverage(sharp)) < coverage(sharp) / 100);
        QCOMPARE(qAlpha(sharp.pixel(50 + 25, 50)), 0);
        QVERIFY(qAlpha(soft.pixel(50 + 25, 50)) > 20);     // one σ outside the edge
        QVERIFY(qAlpha(soft.pixel(50, 50)) > 250);         // the middle stays solid
        // 16 px past the edge is just over three σ, which is 15 px. Exactly 0 is expected, so the
        // blur has to end there and not fade on.
        QCOMPARE(qAlpha(soft.pixel(50 + 20 + 16, 50)), 0); // beyond three σ nothing is left
    }

    // Each row: events in order, then whether the tooltip is open.
    void tooltipOpensAndCloses_data() {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("open");
        QTest::newRow("pointer enters") << QStringList{"enter"} << true;
        QTest::newRow("pointer leaves") << QStringList{"enter", "leave"} << false;
        QTest::newRow("keyboard focus") << QStringList{"tab-focus"} << true;
        QTest::newRow("focus from a press") << QStringList{"press-focus"} << false;
        QTest::newRow("focus leaves") << QStringList{"tab-focus", "blur"} << false;
        QTest::newRow("escape") << QStringList{"enter", "escape"} << false;
        QTest::newRow("press on the button keeps it") << QStringList{"enter", "press-in"} << true;
        QTest::newRow("press on the tooltip keeps it")
            << QStringList{"enter", "press-tooltip"} << true;
        QTest::newRow("press outside") << QStringList{"tab-focus", "press-out"} << false;
        // Focus alone would keep the tooltip open, but the pointer's leaving wins although no blur
        // event has come.
        QTest::newRow("pointer leaving closes it under keyboard focus")
            << QStringList{"tab-focus", "enter", "leave"} << false;
    }
    void tooltipOpensAndCloses() {
        QFETCH(QStringList, events);
        // The items are declared before the opening that points to them, so they outlive it; the
        // children go before their parent.
        QQuickItem scene;
        QQuickItem anchor(&scene);
        anchor.setSize({100, 100});
        QQuickItem tip(&scene);
        tip.setPosition({0, 110});
        tip.setSize({60, 24});
        TooltipOpening opening;
        opening.setAnchor(&anchor);
        // Set by name at run time: a renamed property would still compile here, and the opening
        // would not know the tooltip's area.
        opening.setProperty("tooltip", QVariant::fromValue(&tip));
        // A new event word in the table needs a branch here, as a word that matches none is passed
        // over.
        for (const QString& event : events) {
            if (event == u"enter")
                opening.pointerEntered();
            else if (event == u"leave")
                opening.pointerLeft();
            else if (event == u"tab-focus")
                opening.focusGained(false);
            else if (event == u"press-focus")
                opening.focusGained(true);
            else if (event == u"blur")
                opening.focusLost();
            else if (event == u"escape")
                opening.escapePressed();
            else if (event == u"press-in")
                opening.pressedAt({50, 50});
            else if (event == u"press-tooltip")
                opening.pressedAt({30, 120});
            else if (event == u"press-out")
                opening.pressedAt({300, 50});
        }
        // Only the state after the last event is compared, so a step in between needs a row of its
        // own.
        QTEST(opening.open(), "open");
    }

    // A 100 px button in a 400 × 600 window; the tooltip is 60 × 24 unless the row says so.
    void tooltipPlacement_data() {
        QTest::addColumn<QRectF>("anchor");
        QTest::addColumn<QSizeF>("tooltip");
        QTest::addColumn<QRectF>("window");
        QTest::addColumn<Side>("side");
        QTest::addColumn<QPointF>("topLeft");
        const QRectF window(0, 0, 400, 600);
        const QSizeF small(60, 24);
        // All four sides have room here, and below is expected. Centring gives x = 150 + (100 -
        // 60) / 2 = 170, and the gap gives y = 200 + 100 + 5 = 305.
        QTest::newRow("fits below, centred, 5 px away")
            << QRectF(150, 200, 100, 100) << small << window << Side::Below << QPointF(170, 305);
        // 576 + 24 is exactly 600: touching the window's edge still counts as fitting. In the next
        // row the tooltip would end at 609, so it goes above, to 480 - 5 - 24 = 451.
        QTest::newRow("exactly fits below")
            << QRectF(150, 471, 100, 100) << small << window << Side::Below << QPointF(170, 576);
        QTest::newRow("near the bottom: above")
            << QRectF(150, 480, 100, 100) << small << window << Side::Above << QPointF(170, 451);
        // The right has room as well, from 255 to 315, so this row also fixes that left is
        // preferred to right.
        QTest::newRow("no room above or below: left")
            << QRectF(150, 10, 100, 580) << small << window << Side::Left << QPointF(85, 288);
        QTest::newRow("room only on the right")
            << QRectF(10, 10, 100, 580) << small << window << Side::Right << QPointF(115, 288);
        // Below fits on its own side but runs 30 px off the right: slid left just that far.
        QTest::newRow("narrow window: slid sideways")
            << QRectF(180, 100, 100, 100) << QSizeF(200, 24) << QRectF(0, 0, 300, 600)
            << Side::Below << QPointF(100, 205);
        // Centred on x = 20, the tooltip would run from -40 to 80; it slides 40 px to the right
        // and no longer lines up with the anchor's middle.
        QTest::newRow("near the left edge: slid right")
            << QRectF(0, 100, 40, 40) << QSizeF(120, 24) << QRectF(0, 0, 150, 600) << Side::Below
            << QPointF(0, 145);
        // Nothing fits on its own side; the least total overflow wins (left and right: 55 px
        // along and 10 across; above and below: 115 along), then it slides to the top edge.
        QTest::newRow("nothing fits: least overflow")
            << QRectF(0, 0, 100, 100) << QSizeF(50, 110) << QRectF(0, 0, 100, 100) << Side::Left
            << QPointF(-55, 0);
        // Above and right fit on their own side; right runs 5 px off across, above 35 px.
        QTest::newRow("fits on its own side: least overflow across")
            << QRectF(0, 150, 60, 50) << QSizeF(130, 60) << QRectF(0, 0, 250, 200) << Side::Right
            << QPointF(65, 140);
    }
    void tooltipPlacement() {
        QFETCH(QRectF, anchor);
        QFETCH(QSizeF, tooltip);
        QFETCH(QRectF, window);
        // The fetched variable tooltip does not hide the namespace of that name, because a name
        // before :: is looked up among namespaces and types only.
        const tooltip::Placement placement = tooltip::place(anchor, tooltip, window);
        QTEST(placement.side, "side");
        QTEST(placement.topLeft, "topLeft");
    }
};

// Makes an application object before the tests run, unlike an appless main; the tooltip test
// creates QQuickItems.
QTEST_MAIN(RecordButtonLogicTest)
#include "logic_test.moc"
