#include "src/engine_setup.h"
#include "tests/support/log_capture.h"
#include "tests/support/window_checks.h"
#include "ui/program/engine_parts.h"
#include "ui/theme/theme.h"
#include "ui/window/window_host.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace windowcheck;

namespace {

// A 400 × 600 frameless window showing the frame around a plain red screen of a given height.
const QByteArray windowQml = R"(
import QtQuick
import Zarnu.Frame

Window {
    property real screenHeight: 100
    property alias frame: frame
    width: 400
    height: 600
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: true

    Frame {
        id: frame
        anchors.fill: parent
        screen: Component {
            Rectangle { implicitHeight: screenHeight; color: "#ff0000" }
        }
    }
}
)";

// Colours whose channel differences add up to less than this count as the same.
constexpr int nearby = 40;

// The rows of column `x` whose colour is near `colour`.
int rowsOfColour(const QImage& image, int x, const QColor& colour) {
    return pixelsOfColour(image, QRect(x, 0, 1, image.height()), colour, nearby);
}

} // namespace

class FrameWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        engine_parts::give(m_engine, &m_theme);
        engine_parts::give(m_engine, &m_host);
    }
    void init() {
        m_theme.setDark(true);
        prepareEngine(m_engine);
        QQmlComponent component(&m_engine);
        component.setData(windowQml, QUrl("qrc:/frame_window_test.qml"));
        m_window.reset(qobject_cast<QQuickWindow*>(component.create()));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Over the title bar, away from the content area and the buttons. Moves to where the
        // pointer already is are dropped, so every test starts from here.
        QTest::mouseMove(m_window.get(), {200, 16});
    }
    void cleanup() {
        m_window.reset();
        m_theme.setDark(true);
    }

    void darkFrameAtStart() {
        const QImage shot = m_window->grabWindow();
        keep(shot, "frame-dark");
        QCOMPARE(shot.size(), QSize(400, 600));
        QCOMPARE(colourAt(shot, {200, 16}), "#080708"); // title bar, dark-950
        QCOMPARE(colourAt(shot, {399, 0}), "#080708");
        QCOMPARE(colourAt(shot, {10, 31}), "#080708");
        // The screen starts right below the bar; the shadow is gone a few pixels down.
        QCOMPARE(colourAt(shot, {200, 40}), "#ff0000");
        QCOMPARE(item("frame.screenItem")->mapToScene({0, 0}), QPointF(0, 32));
        QCOMPARE(item("frame.screenItem")->width(), 400.0);
        // With the screen gone, the frame's own background shows: dark-900.
        m_window->setProperty("screenHeight", 0);
        item("frame.screenItem")->setVisible(false);
        QTRY_COMPARE(colourAt(m_window->grabWindow(), {200, 300}), "#0d0c0e");
        // The product word is drawn in light-50 after the logo, and each window button shows its
        // icon in the same colour.
        const QImage bar = m_window->grabWindow();
        QVERIFY(pixelsOfColour(bar, wordBox(), Qt::white, nearby) > 40);
        QVERIFY(32 * 32 - pixelsOfColour(bar, {8, 0, 32, 32}, QColor("#080708"), nearby) > 300);
        for (const char* button : {"minimizeButton", "maximizeButton", "closeButton"})
            QVERIFY2(inkPixels(bar, buttonBox(button), Qt::white, QColor("#080708")) > 8, button);
    }

    void lightColours() {
        item("frame.screenItem")->setVisible(false);
        m_theme.setDark(false);
        const QImage shot = m_window->grabWindow();
        keep(shot, "frame-light");
        QCOMPARE(colourAt(shot, {200, 16}), "#ffffff");  // title bar, light-50
        QCOMPARE(colourAt(shot, {200, 300}), "#faffff"); // frame, light-100
        // The word and the icons are in dark-800.
        QVERIFY(pixelsOfColour(shot, wordBox(), QColor("#181519"), nearby) > 40);
        for (const char* button : {"minimizeButton", "maximizeButton", "closeButton"})
            QVERIFY2(inkPixels(shot, buttonBox(button), QColor("#181519"), Qt::white) > 8, button);
    }

    // Logo and word at the left, the drag region in the middle, the buttons in a 112 px section at
    // the right: each 26⅔ × 28 px, 8 px apart, 8 px in from the section's ends.
    void titleBarLayout() {
        auto brand = item("frame.titleBar.brand");
        auto drag = item("frame.titleBar.dragRegion");
        QCOMPARE(drag->mapToScene({0, 0}), QPointF(brand->width(), 0));
        QCOMPARE(drag->width(), 400 - brand->width() - 112);
        QCOMPARE(drag->height(), 32.0);
        const char* buttons[] = {"minimizeButton", "maximizeButton", "closeButton"};
        for (int i = 0; i < 3; ++i) {
            auto button = item(QByteArray("frame.titleBar.") + buttons[i]);
            const QRectF box(button->mapToScene({0, 0}), button->size());
            const double left = 288 + 8 + i * (80.0 / 3 + 8);
            QVERIFY2(qFuzzyCompare(box.left(), left) && qFuzzyCompare(box.top(), 2.0) &&
                         qFuzzyCompare(box.width(), 80.0 / 3) && box.height() == 28,
                     buttons[i]);
        }
    }

    void buttonHover_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("hovered");
        QTest::newRow("dark: dark-800 under the pointer") << true << "#181519";
        QTest::newRow("light: white on the white bar") << false << "#ffffff";
    }
    void buttonHover() {
        QFETCH(bool, dark);
        QFETCH(QString, hovered);
        m_theme.setDark(dark);
        const QString bar = colourAt(m_window->grabWindow(), {200, 16});
        auto button = item("frame.titleBar.closeButton");
        const QPoint inside = button->mapToScene({4, 6}).toPoint();
        QCOMPARE(colourAt(m_window->grabWindow(), inside), bar);
        QTest::mouseMove(m_window.get(), button->mapToScene({13, 14}).toPoint());
        QTRY_VERIFY(button->property("hovered").toBool());
        QTRY_COMPARE(colourAt(m_window->grabWindow(), inside), hovered);
        if (dark)
            keep(m_window.get(), "frame-dark-hover");
        QTest::mouseMove(m_window.get(), {200, 300});
        QTRY_COMPARE(colourAt(m_window->grabWindow(), inside), bar);
    }

    // The maximize / restore button asks whether the window is maximized each time; a change
    // made elsewhere (here a double click on the drag region) keeps it in step.
    void maximizeAndRestore() {
        m_host.addWindow("main", m_window.get());
        auto maximize = item("frame.titleBar.maximizeButton");
        const QPoint button = maximize->mapToScene({13, 14}).toPoint();
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, button);
        QTRY_VERIFY(m_window->windowStates() & Qt::WindowMaximized);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, button);
        QTRY_VERIFY(!(m_window->windowStates() & Qt::WindowMaximized));

        QTest::mouseDClick(m_window.get(), Qt::LeftButton, {}, {200, 16});
        QTRY_VERIFY(m_window->windowStates() & Qt::WindowMaximized);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, button);
        QTRY_VERIFY(!(m_window->windowStates() & Qt::WindowMaximized));
    }

    void minimizeAndClose() {
        m_host.addWindow("main", m_window.get());
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                          item("frame.titleBar.minimizeButton")->mapToScene({13, 14}).toPoint());
        QTRY_VERIFY(m_window->windowStates() & Qt::WindowMinimized);
        m_window->setWindowStates(Qt::WindowNoState);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                          item("frame.titleBar.closeButton")->mapToScene({13, 14}).toPoint());
        QTRY_VERIFY(!m_window->isVisible());
    }

    // Without a window for the operations, a press is logged and nothing else happens.
    void failedOperationLeavesTheWindow() {
        LogCapture log;
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Window operation failed: close"));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                          item("frame.titleBar.closeButton")->mapToScene({13, 14}).toPoint());
        // The host's answer comes later; the logged failure is all it does.
        QTRY_VERIFY(!log.lines().isEmpty());
        QVERIFY(m_window->isVisible());
    }

    void scrollBarVisibility_data() {
        QTest::addColumn<double>("screenHeight");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("thumbLength");
        QTest::newRow("shorter than the area: never") << 300.0 << false << 0;
        QTest::newRow("as tall as the area: never") << 568.0 << false << 0;
        QTest::newRow("three times as tall") << 1704.0 << true << 189;
        QTest::newRow("100 times as tall: 18 px") << 56800.0 << true << 18;
    }
    // The bar shows while the pointer is in the area, only for a taller screen, and is gone
    // 600 ms after the pointer leaves.
    void scrollBarVisibility() {
        QFETCH(double, screenHeight);
        QFETCH(bool, shown);
        QFETCH(int, thumbLength);
        auto bar = item("frame.scrollBar");
        // The display's own pointer may sit over the window, where an earlier program left it.
        QCursor::setPos(m_window->geometry().bottomRight() + QPoint(40, 40));
        QTRY_VERIFY(!bar->isVisible());
        m_window->setProperty("screenHeight", screenHeight);
        QTest::qWait(50); // past the 10 ms re-check
        QVERIFY(!bar->isVisible());
        QTest::mouseMove(m_window.get(), {200, 300});
        if (!shown) {
            QTest::qWait(100); // fixed: the bar must stay hidden with the pointer in the area
            QVERIFY(!bar->isVisible());
            return;
        }
        QTRY_VERIFY(bar->isVisible());
        const QImage shot = m_window->grabWindow();
        keep(shot, QString("frame-scroll-%1").arg(screenHeight));
        const QColor thumb("#44eec1"); // primary-500
        QVERIFY(std::abs(rowsOfColour(shot, 395, thumb) - thumbLength) <= 1);
        QCOMPARE(rowsOfColour(shot, 391, thumb), 0); // the 2 px to the left of the thumb
        QCOMPARE(rowsOfColour(shot, 399, thumb), 0); // and the 1 px to its right

        QElapsedTimer sinceLeaving;
        QTest::mouseMove(m_window.get(), {200, 16});
        sinceLeaving.start();
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), 3000);
        QVERIFY(sinceLeaving.elapsed() >= 550);
        // Coming back shows it again.
        QTest::mouseMove(m_window.get(), {200, 300});
        QTRY_VERIFY(bar->isVisible());
    }

    void scrollBarFollowsResizes() {
        auto bar = item("frame.scrollBar");
        QTest::mouseMove(m_window.get(), {200, 300});
        QTest::qWait(50); // fixed: past the 10 ms re-check, the short screen shows no bar
        QVERIFY(!bar->isVisible());
        m_window->setProperty("screenHeight", 2000);
        QTRY_VERIFY(bar->isVisible());
        m_window->setHeight(2100);
        QTRY_VERIFY(!bar->isVisible());
    }

    // Pressing on the thumb keeps the pressed point under the pointer while dragging; pressing
    // on the track brings the thumb's centre under the pointer.
    void dragTheThumb() {
        m_window->setProperty("screenHeight", 1704);
        QTest::mouseMove(m_window.get(), {200, 300});
        auto thumb = item("frame.scrollBar.thumb");
        auto flickable = item("frame.flickable");
        QTRY_VERIFY(item("frame.scrollBar")->isVisible());
        const double top = thumb->mapToScene({0, 0}).y();
        QCOMPARE(top, 33.0);
        QTest::mousePress(m_window.get(), Qt::LeftButton, {}, {395, 83});
        QCOMPARE(flickable->property("contentY").toDouble(), 0.0); // already under the pointer
        QTest::mouseMove(m_window.get(), {395, 183});
        QTRY_COMPARE(thumb->mapToScene({0, 0}).y(), 133.0);
        QVERIFY(flickable->property("contentY").toDouble() > 0);
        QTest::mouseMove(m_window.get(), {395, 590}); // beyond the end: stays at the end
        QTRY_COMPARE(flickable->property("contentY").toDouble(), 1704.0 - 568);
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, {395, 590});

        // On the track above the thumb, which now lies at the end.
        QTest::mousePress(m_window.get(), Qt::LeftButton, {}, {395, 300});
        QTRY_COMPARE(thumb->mapToScene({0, thumb->height() / 2}).y(), 300.0);
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, {395, 300});
        // Near the track's top the thumb cannot centre under the pointer: it stops at the top.
        QTest::mousePress(m_window.get(), Qt::LeftButton, {}, {395, 40});
        QTRY_COMPARE(thumb->mapToScene({0, 0}).y(), 33.0);
        QCOMPARE(flickable->property("contentY").toDouble(), 0.0);
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, {395, 40});
    }

    void wheelAndKeysScroll() {
        m_window->setProperty("screenHeight", 5000);
        QTest::mouseMove(m_window.get(), {395, 300});
        QTRY_VERIFY(item("frame.scrollBar")->isVisible());
        auto flickable = item("frame.flickable");
        QWheelEvent wheel({395, 300}, m_window->mapToGlobal(QPointF(395, 300)), {}, {0, -120},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(m_window.get(), &wheel);
        QTRY_VERIFY(flickable->property("contentY").toDouble() > 0);

        flickable->setProperty("contentY", 0);
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTest::keyClick(m_window.get(), Qt::Key_PageDown);
        QCOMPARE(flickable->property("contentY").toDouble(), 0.875 * 568);
        QTest::keyClick(m_window.get(), Qt::Key_End);
        QCOMPARE(flickable->property("contentY").toDouble(), 5000.0 - 568);
        QTest::keyClick(m_window.get(), Qt::Key_Home);
        QCOMPARE(flickable->property("contentY").toDouble(), 0.0);
    }

    // The content is cut off at the sides, never scrolled sideways.
    void noSidewaysScrolling() {
        auto flickable = item("frame.flickable");
        QCOMPARE(flickable->property("contentWidth").toDouble(), 400.0);
        QVERIFY(flickable->property("clip").toBool());
    }

private:
    // The product word: from the logo's right edge to the brand section's inner spacing.
    QRect wordBox() { return QRect(40, 0, int(item("frame.titleBar.brand")->width()) - 48, 32); }
    QRect buttonBox(const char* button) {
        auto found = item(QByteArray("frame.titleBar.") + button);
        return QRectF(found->mapToScene({0, 0}), found->size()).toAlignedRect();
    }

    QQuickItem* item(const QByteArray& path) {
        QObject* object = m_window.get();
        for (const QByteArray& name : path.split('.'))
            object = object ? object->property(name).value<QObject*>() : nullptr;
        auto found = qobject_cast<QQuickItem*>(object);
        if (!found)
            qFatal("no item %s", path.constData());
        return found;
    }

    // The parts the frame reaches, given to the engine; they outlive it.
    Theme m_theme;
    WindowHost m_host;
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

QTEST_MAIN(FrameWindowTest)
#include "frame_window_test.moc"
