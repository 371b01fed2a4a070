#include "src/engine_setup.h"
#include "tests/theme/stepped_clock.h"
#include "ui/program/engine_parts.h"
#include "ui/theme/theme.h"

#include <QAccessible>
#include <QCursor>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// The record button in the middle of a 400 × 600 window, driven like the record screen drives
// it: a press on it moves idle → recording → loading.
const QByteArray windowQml = R"(
import QtQuick
import Zarnu.Translate

Window {
    id: win
    property alias button: button
    property string colourName: "primary"
    property int presses: 0
    property Item other: Item { parent: win.contentItem; activeFocusOnTab: true }
    width: 400
    height: 600
    visible: true

    RecordButton {
        id: button
        x: 150
        y: 250
        colourName: win.colourName
        tooltipText: ({ primary: "Record", recording: "Stop", loading: "Translating…" })[colourName]
        busy: colourName === "loading"
        onPressed: {
            ++win.presses;
            win.colourName = colourName === "primary" ? "recording" : "loading";
        }
    }
}
)";

double number(QObject* object, const char* name) {
    return object->property(name).toDouble();
}

bool near(double value, double expected, double within = 1e-3) {
    return std::abs(value - expected) <= within;
}

#define QNEAR_WITHIN(value, expected, within)                                                      \
    QVERIFY2(near(value, expected, within),                                                        \
             qPrintable(QString("%1 instead of %2").arg(value).arg(expected)))
#define QNEAR(value, expected) QNEAR_WITHIN(value, expected, 1e-3)

} // namespace

// The record button as the user meets it: its tooltip's opening rules, text, look and place,
// and the motion of its layers.
class RecordButtonQuickTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The threaded render loop would bring an animation driver of its own.
        qputenv("QSG_RENDER_LOOP", "basic");
    }
    void init() {
        m_theme.setDark(true);
        m_engine = std::make_unique<QQmlEngine>();
        prepareEngine(*m_engine);
        engine_parts::give(*m_engine, &m_theme);
    }
    void cleanup() {
        m_root.reset();
        m_engine.reset();
    }

    // Pointer over the button or its halo opens the tooltip; a press keeps it open while its
    // text follows the state; leaving closes it.
    void pointerOpensAndClosesTheTooltip() {
        QQuickWindow* window = show();
        // The display's own pointer can sit where the button appears and open the tooltip before
        // the test moves it away; it must close once the pointer has left.
        QTRY_VERIFY(!tooltipOpen());

        QTest::mouseMove(window, centre() + QPoint(85, 0)); // in the 130 px box, off the disc
        QVERIFY(!tooltipOpen());
        QTest::mouseMove(window, centre() + QPoint(60, 0)); // on the halo
        // Hover reaches the button with the next frame, which a loaded machine may delay.
        QTRY_VERIFY(tooltipOpen());
        QCOMPARE(tooltipText(), "Record");

        QTest::mouseClick(window, Qt::LeftButton, {}, centre());
        QCOMPARE(number(m_root.get(), "presses"), 1);
        QVERIFY(tooltipOpen());
        QCOMPARE(tooltipText(), "Stop");
        QCOMPARE(accessibleDescription(), "Stop");

        QTest::mouseMove(window, centre() + QPoint(0, -150));
        QTRY_VERIFY(!tooltipOpen());
        QCOMPARE(accessibleDescription(), "");
        // The press gave the button focus, which does not open the tooltip by itself.
        QVERIFY(innerButton()->hasActiveFocus());
    }

    void keyboardFocusOpensIt_data() {
        QTest::addColumn<QString>("closing");
        QTest::newRow("escape") << "escape";
        QTest::newRow("press outside") << "press outside";
        QTest::newRow("focus moves on") << "focus moves on";
    }
    void keyboardFocusOpensIt() {
        QFETCH(QString, closing);
        QQuickWindow* window = show();
        innerButton()->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(tooltipOpen());
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(number(m_root.get(), "presses"), 1);
        QCOMPARE(tooltipText(), "Stop");
        QVERIFY(tooltipOpen());

        if (closing == u"escape")
            QTest::keyClick(window, Qt::Key_Escape);
        else if (closing == u"press outside")
            QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(20, 20));
        else
            m_root->property("other").value<QQuickItem*>()->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(!tooltipOpen());
    }

    // While loading, presses do nothing and the pointer is an arrow, but the tooltip still
    // shows and reads "Translating…".
    void loadingIgnoresPresses() {
        QQuickWindow* window = show();
        QTest::mouseMove(window, centre());
        QCOMPARE(window->cursor().shape(), Qt::PointingHandCursor);
        m_root->setProperty("colourName", "loading");
        QTest::mouseMove(window, centre() + QPoint(1, 0));
        QTRY_VERIFY(tooltipOpen());
        QCOMPARE(tooltipText(), "Translating…");
        QTest::mouseClick(window, Qt::LeftButton, {}, centre());
        QCOMPARE(number(m_root.get(), "presses"), 0);
        QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
    }

    // The tooltip is the inverse of the page, a 24 px pill with 8 px at the sides, below the
    // button and centred, 5 px away; near the bottom of the window it goes above.
    void tooltipLookAndPlace_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("text");
        QTest::newRow("dark") << true << "#ffffff"
                              << "#080708";
        QTest::newRow("light") << false << "#080708"
                               << "#ffffff";
    }
    void tooltipLookAndPlace() {
        QFETCH(bool, dark);
        QFETCH(QString, background);
        QFETCH(QString, text);
        const QString expectedBackground = background, expectedText = text;
        m_theme.setDark(dark);
        QQuickWindow* window = show();
        innerButton()->forceActiveFocus(Qt::TabFocusReason);
        QQuickItem* pill = tooltipItem("background");
        QQuickItem* label = tooltipItem("contentItem");
        QTRY_VERIFY(pill->isVisible() && pill->width() > 0);

        QTRY_COMPARE(pill->mapRectToScene(pill->boundingRect()).top(), 250.0 + 100 + 5);
        const QRectF box = pill->mapRectToScene(pill->boundingRect());
        QCOMPARE(box.height(), 24.0);
        QNEAR(box.center().x(), 200.0);
        QCOMPARE(label->mapRectToScene(label->boundingRect()).left() - box.left(), 8.0);
        QCOMPARE(number(pill, "radius"), 12.0);
        QCOMPARE(pill->property("color").value<QColor>().name(), expectedBackground);
        QCOMPARE(label->property("color").value<QColor>().name(), expectedText);

        const QImage image = window->grabWindow();
        QCOMPARE(image.pixelColor(int(box.left()) + 4, int(box.center().y())).name(),
                 expectedBackground);

        window->setHeight(370); // no room below any more
        QTRY_COMPARE(pill->mapRectToScene(pill->boundingRect()).bottom(), 245.0);
    }

    // Shown: the face pops 1 → 0.5 → 1 in 0.3 s while halo and highlight pulse. A colour change
    // pops again with the face's gradient moving over; the halo takes the new one at once.
    void popAndPulse() {
        SteppedClock clock;
        show();
        QObject* popper = layer("popper");
        QObject* faceDisc = layer("faceDisc");
        QObject* halo = layer("halo");
        QObject* highlight = layer("highlight");
        // The first pop starts while the window is being shown: follow it to its lowest point.
        double lowest = 1;
        for (int ms = 0; ms < 300; ++ms) {
            clock.step(1, 1);
            lowest = std::min(lowest, number(popper, "scale"));
        }
        QNEAR_WITHIN(lowest, 0.5, 0.005);
        QNEAR(number(popper, "scale"), 1.0);
        QCOMPARE(colour(faceDisc, "centreColour"), "#44eec1");
        clock.step(1200, 1); // 1.5 s: top of the pulse
        QNEAR(number(halo, "opacity"), 0.4);
        QNEAR(number(halo, "scale"), 1.1);
        QNEAR(number(highlight, "opacity"), 0.6);
        QNEAR(number(highlight, "scale"), 0.85);
        clock.step(1500, 1);
        QNEAR(number(halo, "opacity"), 0.2);
        QNEAR(number(highlight, "scale"), 0.8);

        m_root->setProperty("colourName", "recording");
        QCOMPARE(colour(halo, "centreColour"), "#d7d742");
        clock.step(150, 1);
        QNEAR_WITHIN(number(popper, "scale"), 0.5, 0.02);
        // Midway, each channel is the root of the mean of the squares: far from the plain mean.
        const QColor face = faceDisc->property("centreColour").value<QColor>();
        const QColor midway = Theme::mix(QColor("#44eec1"), QColor("#d7d742"), 0.5);
        QVERIFY2(std::abs(face.red() - midway.red()) <= 6 &&
                     std::abs(face.blue() - midway.blue()) <= 6,
                 qPrintable(face.name() + " instead of about " + midway.name()));
        clock.step(150, 1);
        QCOMPARE(colour(faceDisc, "centreColour"), "#d7d742");
        QCOMPARE(colour(faceDisc, "edgeColour"), "#e4e467");
        // The pulse goes on whatever the state.
        clock.step(1500, 1);
        QVERIFY(number(halo, "opacity") > 0.35);
    }

    // Hover grows the face in 0.5 s; a press on the face shrinks it towards 0.9 and leaves the
    // halo pulsing; a press on the ring shrinks the halo, whose pulse starts again on release.
    void hoverAndPress() {
        SteppedClock clock;
        QQuickWindow* window = show();
        QObject* face = layer("face");
        QObject* halo = layer("halo");
        clock.step(400);
        QTest::mouseMove(window, centre() + QPoint(30, 0));
        clock.step(500);
        QNEAR(number(face, "scale"), 1.07);

        QTest::mousePress(window, Qt::LeftButton, {}, centre() + QPoint(30, 0));
        clock.step(1000);
        QNEAR_WITHIN(number(face, "scale"), 0.9, 0.01);
        QVERIFY(number(halo, "scale") > 1.0); // still pulsing
        QTest::mouseRelease(window, Qt::LeftButton, {}, centre() + QPoint(30, 0));
        clock.step(500);
        QNEAR(number(face, "scale"), 1.07);

        QTest::mouseMove(window, centre() + QPoint(60, 0));
        clock.step(1000);
        QNEAR_WITHIN(number(face, "scale"), 1.0, 0.01);
        QTest::mousePress(window, Qt::LeftButton, {}, centre() + QPoint(60, 0));
        clock.step(1000);
        QNEAR_WITHIN(number(halo, "scale"), 0.8, 0.01);
        QNEAR_WITHIN(number(halo, "blur"), 10, 0.1);
        QTest::mouseRelease(window, Qt::LeftButton, {}, centre() + QPoint(60, 0));
        clock.step(16);
        QVERIFY(number(halo, "scale") < 1.01);
        clock.step(1500);
        QNEAR_WITHIN(number(halo, "blur"), 12.5, 0.2); // halfway back over 3 s
        QNEAR_WITHIN(number(halo, "scale"), 1.1, 0.01);
    }

    // A window fully covered by another holds its pulse still, and pulses again once uncovered.
    // Only X11 tells a window that it is covered.
    void pulseHoldsStillWhileCovered() {
        if (QGuiApplication::platformName() != "xcb")
            QSKIP("only X11 reports covered windows");
        QQuickWindow* window = show();
        QObject* halo = layer("halo");
        // Whether the halo's size changes over a quarter of a second.
        auto moving = [halo] {
            const double before = number(halo, "scale");
            QTest::qWait(250);
            return number(halo, "scale") != before;
        };
        QTRY_VERIFY(moving());

        QWindow cover;
        cover.setGeometry(window->geometry().adjusted(-10, -10, 10, 10));
        cover.show();
        QTRY_VERIFY(!moving());
        QVERIFY(!moving());

        cover.hide();
        QTRY_VERIFY(moving());
    }

    // The idle outline is complete after 1 s, the recording one only after 2 s.
    void outlinesDrawIn() {
        SteppedClock clock;
        show();
        auto drawn = [this](const char* name) {
            return number(layer(name)->property("icon").value<QObject*>(), "drawn");
        };
        clock.step(500, 1);
        QVERIFY(drawn("speakingHead") > 0 && drawn("speakingHead") < 1);
        clock.step(500, 1);
        QCOMPARE(drawn("speakingHead"), 1.0);
        m_root->setProperty("colourName", "recording");
        clock.step(1000, 1);
        QNEAR(drawn("pause"), 0.5);
        clock.step(1000, 1);
        QCOMPARE(drawn("pause"), 1.0);
    }

private:
    QQuickWindow* show() {
        // The display's own pointer goes outside the window before it appears: an earlier test
        // may have left it where the button will be, and its moves, which the display reports
        // late, would undo the test's own.
        const QPoint outside(1200, 1000);
        QCursor::setPos(outside);
        if (!QTest::qWaitFor([&] { return QCursor::pos() == outside; }, 2000))
            qWarning() << "The display's pointer did not move away.";
        QQmlComponent component(m_engine.get());
        component.setData(windowQml, QUrl("qrc:/window.qml"));
        m_root.reset(component.create());
        if (!m_root)
            qWarning() << component.errors();
        auto* window = qobject_cast<QQuickWindow*>(m_root.get());
        if (window) {
            if (!QTest::qWaitForWindowExposed(window))
                qWarning() << "The test window was not shown.";
            QTest::mouseMove(window, QPoint(10, 590));
        }
        return window;
    }
    QObject* button() { return m_root->property("button").value<QObject*>(); }
    QQuickItem* innerButton() { return button()->findChild<QQuickItem*>("button"); }
    QObject* layer(const char* name) { return button()->findChild<QObject*>(name); }
    QPoint centre() const { return {200, 300}; }
    bool tooltipOpen() { return button()->property("tooltipOpen").toBool(); }
    QObject* tooltip() { return button()->property("tooltip").value<QObject*>(); }
    QString tooltipText() { return tooltip()->property("text").toString(); }
    QQuickItem* tooltipItem(const char* part) {
        return tooltip()->property(part).value<QQuickItem*>();
    }
    QString accessibleDescription() {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(innerButton());
        return accessible ? accessible->text(QAccessible::Description) : QString("?");
    }
    static QString colour(QObject* object, const char* name) {
        return object->property(name).value<QColor>().name();
    }

    Theme m_theme;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_root;
};

QTEST_MAIN(RecordButtonQuickTest)
#include "quick_test.moc"
