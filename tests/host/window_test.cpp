// Drives a real frameless main window, opened the way the program opens its own, through the
// host's operations, its drag region and its edge band. Runs at 100 % and, as a second test, at
// 150 % scaling (QT_SCALE_FACTOR).

#include "src/main_window.h"
#include "ui/program/engine_parts.h"
#include "ui/window/window_host.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>
#include <memory>

// All tests share one window, opened once in initTestCase. QTest runs the slots in the order they
// are declared, and init brings the window back to a known state before each test and each data
// row.
class WindowTest : public QObject {
    Q_OBJECT

    // The host the window's operations go through, as QML's WindowHost too; it outlives the engine.
    WindowHost m_host;
    // Declared after m_host and therefore destroyed before it.
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;

    // The states are tested as flags, since a window can be minimized and maximized at once.
    bool maximized() const { return m_window->windowStates() & Qt::WindowMaximized; }
    // Asks from QML, as the title bar does, and waits for the answer; returns the error text,
    // empty on success. The answer itself is the window's lastResult.
    QString ask(const QString& operation, const QString& label = QStringLiteral("main")) {
        // Taken before the call, so an answer counts however soon it arrives. The counter is never
        // reset; a rise is what marks a new answer.
        const int before = m_window->property("answers").toInt();
        QMetaObject::invokeMethod(m_window, "ask", Q_ARG(QVariant, label),
                                  Q_ARG(QVariant, operation));
        if (!QTest::qWaitFor([&] { return m_window->property("answers").toInt() > before; }))
            return QStringLiteral("no answer");
        return m_window->property("lastError").toString();
    }
    // Belongs to the latest answer, so it is read after ask has returned.
    QVariant lastResult() const { return m_window->property("lastResult"); }

private slots:
    void initTestCase() {
        m_engine = std::make_unique<QQmlApplicationEngine>();
        engine_parts::give(*m_engine, &m_host);
        m_window =
            openMainWindow(*m_engine, m_host, QUrl(QStringLiteral("qrc:/pages/DragWindow.qml")));
        // The tests send mouse events and change window states, which need a window that is really
        // on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void init() {
        // Undoes what the test before left behind, such as the minimized window of minimize, also
        // when that test stopped half way.
        m_window->setWindowStates(Qt::WindowNoState);
        // The window system may confirm the change later, so this waits for it.
        QTRY_VERIFY(!maximized());
        m_window->setProperty("contentPresses", 0);
        // Keep separate tests' clicks from pairing up into double clicks.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    }

    void openedFromTheRecord() {
        QCOMPARE(m_window->title(), QStringLiteral("Zarnu"));
        QVERIFY(m_window->flags() & Qt::FramelessWindowHint);
        QVERIFY(m_window->isVisible());
        // Sizes here are in device-independent pixels, so the same numbers hold at 150 %.
        QCOMPARE(m_window->size(), QSize(400, 600));
    }

    void maximizeAndRestore() {
        QCOMPARE(ask("isMaximized"), QString());
        QCOMPARE(lastResult().toBool(), false);
        QCOMPARE(ask("maximize"), QString());
        // No wait is needed: by the time ask returns, the answer has arrived and the operation has
        // been carried out.
        QVERIFY(maximized());
        QCOMPARE(ask("isMaximized"), QString());
        QCOMPARE(lastResult().toBool(), true);
        ask("unmaximize");
        QVERIFY(!maximized());
        ask("toggleMaximize");
        QVERIFY(maximized());
        ask("toggleMaximize");
        QVERIFY(!maximized());
    }

    void minimize() {
        QCOMPARE(ask("minimize"), QString());
        // The state is left as it is; the next init restores the window.
        QVERIFY(m_window->windowStates() & Qt::WindowMinimized);
    }

    void answersLaterFromQml() {
        QMetaObject::invokeMethod(m_window, "ask", Q_ARG(QVariant, "main"),
                                  Q_ARG(QVariant, "maximize"));
        // Reading the counter after the call works here because the answer cannot come until the
        // event loop runs, which is first the case in QTRY_COMPARE below.
        const int before = m_window->property("answers").toInt();
        QVERIFY(!maximized()); // nothing happens while the caller is still running
        // Exactly one more: a request that was answered twice would fail here.
        QTRY_COMPARE(m_window->property("answers").toInt(), before + 1);
        QVERIFY(maximized());
        QVERIFY(m_window->property("lastError").isNull());

        QCOMPARE(ask("isMaximized"), QString());
        QCOMPARE(lastResult().toBool(), true);
    }

    void refusesWhatItDoesNotOffer_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("title") << "setTitle";
        QTest::newRow("size") << "setSize";
        QTest::newRow("always on top") << "setAlwaysOnTop";
        QTest::newRow("full screen") << "setFullscreen";
        QTest::newRow("new window") << "create";
        QTest::newRow("file access") << "fs.readFile";
        QTest::newRow("shell") << "shell.open";
    }
    void refusesWhatItDoesNotOffer() {
        QFETCH(QString, operation);
        const QString error = ask(operation);
        // The error has to name the refused operation, so that the caller can tell what was turned
        // down. The checks after it show that the request had no effect on the window.
        QVERIFY2(error.contains(operation), qPrintable(error));
        QCOMPARE(m_window->title(), QStringLiteral("Zarnu"));
        QVERIFY(m_window->isVisible());
        // The host carries on answering.
        QCOMPARE(ask("isMaximized"), QString());
        QCOMPARE(lastResult().toBool(), false);
    }

    void unknownLabel() {
        // The label picks the window. An unknown one must give an error naming it, and the
        // operation must not fall back to the main window.
        const QString error = ask("close", "settings");
        QVERIFY2(error.contains("settings"), qPrintable(error));
        QVERIFY(m_window->isVisible());
        QVERIFY(ask("maximize", "other").contains("other"));
        QVERIFY(!maximized());
    }

    void doubleClickOnDragRegionTogglesMaximized() {
        const QPoint onRegion(60, 20);
        QTest::mouseDClick(m_window, Qt::LeftButton, {}, onRegion);
        QTRY_VERIFY(maximized());
        // Fixed: the next two presses make a double click of their own, not one with the last.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        QTest::mouseDClick(m_window, Qt::LeftButton, {}, onRegion);
        QTRY_VERIFY(!maximized());
        // The region keeps both double clicks to itself; none of their presses may reach the
        // content below.
        QCOMPARE(m_window->property("contentPresses").toInt(), 0);
    }

    void pressesThatAreNotTheRegions_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QPoint>("point");
        // The heading is at the same height as the region point but does not belong to the region,
        // so even a primary double click there goes to the content.
        QTest::newRow("primary on the heading") << Qt::LeftButton << QPoint(200, 20);
        QTest::newRow("secondary on the region") << Qt::RightButton << QPoint(60, 20);
    }
    void pressesThatAreNotTheRegions() {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QPoint, point);
        QTest::mouseDClick(m_window, button, {}, point);
        // A double click consists of two presses, and the test leaves open how many of them the
        // content counts.
        QTRY_VERIFY(m_window->property("contentPresses").toInt() >= 1);
        QTest::qWait(50); // fixed: the window must not be maximized within this time
        QVERIFY(!maximized());
    }

    void singlePressOnRegionStaysWithTheRegion() {
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(60, 20));
        QTest::qWait(50); // fixed: neither the content nor the window may react within this time
        QCOMPARE(m_window->property("contentPresses").toInt(), 0);
        QVERIFY(!maximized());
    }

    void edgeBandShowsResizeArrows_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<Qt::CursorShape>("shape");
        QTest::newRow("left") << QPoint(1, 300) << Qt::SizeHorCursor;
        QTest::newRow("right") << QPoint(398, 300) << Qt::SizeHorCursor;
        // Here the band and the drag region overlap, and the band has to win.
        QTest::newRow("top, over the drag region") << QPoint(200, 1) << Qt::SizeVerCursor;
        QTest::newRow("bottom") << QPoint(200, 599) << Qt::SizeVerCursor;
        QTest::newRow("top-left") << QPoint(1, 1) << Qt::SizeFDiagCursor;
        QTest::newRow("bottom-left") << QPoint(2, 598) << Qt::SizeBDiagCursor;
        QTest::newRow("inside") << QPoint(200, 300) << Qt::ArrowCursor;
        // With a band of 5 at 100 %, x 5 is the first point outside. At 150 % it is 7.5 device
        // pixels, which is also past a band of 7.
        QTest::newRow("just past the band") << QPoint(5, 300) << Qt::ArrowCursor;
    }
    void edgeBandShowsResizeArrows() {
        QFETCH(QPoint, point);
        QFETCH(Qt::CursorShape, shape);
        // Starts from the inside, so an arrow left over from the row before cannot pass for this
        // row's result.
        QTest::mouseMove(m_window, QPoint(200, 300));
        QCOMPARE(m_window->cursor().shape(), Qt::ArrowCursor);
        QTest::mouseMove(m_window, point);
        QCOMPARE(m_window->cursor().shape(), shape);
        // Leaving the band has to bring back the normal cursor.
        QTest::mouseMove(m_window, QPoint(200, 300));
        QCOMPARE(m_window->cursor().shape(), Qt::ArrowCursor);
    }

    void pressOnEdgeDoesNotReachContent() {
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(1, 300));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(398, 598));
        QTest::qWait(50); // fixed: the content must not get these presses within this time
        QCOMPARE(m_window->property("contentPresses").toInt(), 0);
        // A press well inside is counted, which shows that the counter works; exactly 1 also rules
        // out that the edge presses arrived late.
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(20, 300));
        QTRY_COMPARE(m_window->property("contentPresses").toInt(), 1);
    }

    void edgeBandRestsWhileMaximized() {
        // A maximized window is not resized by its edges, so the same point that shows an arrow in
        // the normal state now belongs to the content.
        ask("maximize");
        QTest::mouseMove(m_window, QPoint(1, 300));
        QCOMPARE(m_window->cursor().shape(), Qt::ArrowCursor);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(1, 300));
        QTRY_COMPARE(m_window->property("contentPresses").toInt(), 1);
        QVERIFY(maximized());
    }

    // Has to stay the last test, because the shared window is not opened again.
    void closeClosesTheWindow() {
        ask("close");
        QTRY_VERIFY(!m_window->isVisible());
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
