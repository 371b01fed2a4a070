// Drives a real frameless main window, opened the way the program opens its own, through the
// host's operations, its drag region and its edge band. Runs at 100 % and, as a second test, at
// 150 % scaling (QT_SCALE_FACTOR).

#include "src/main_window.h"
#include "ui/program/engine_parts.h"
#include "ui/window/window_host.h"
#include "ui/window/window_operations.h"

#include <QCoro/QCoroTask>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <memory>

class WindowTest : public QObject {
    Q_OBJECT

    // The host the window's operations go through, as QML's WindowHost too; it outlives the engine.
    WindowHost m_host;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;

    struct Answer {
        QVariant result;
        QString error; // empty on success
        bool done = false;
    };

    // Catches the request's error inside a coroutine of its own: QCoro's waitFor() never returns
    // from a task that throws.
    static QCoro::Task<> collect(WindowHost* host, QString label, QString operation,
                                 QVariantMap arguments, Answer* answer) {
        try {
            answer->result = co_await host->request(label, operation, arguments);
        } catch (const WindowHostError& error) {
            answer->error = QString::fromUtf8(error.what());
        }
        answer->done = true;
    }

    // Asks from C++ and waits for the answer.
    Answer answer(const QString& operation, const QString& label = QStringLiteral("main"),
                  const QVariantMap& arguments = {}) {
        Answer answer;
        auto task = collect(&m_host, label, operation, arguments, &answer);
        if (!QTest::qWaitFor([&] { return answer.done; }, 5000))
            answer.error = QStringLiteral("no answer");
        return answer;
    }
    QVariant ask(const QString& operation, const QString& label = QStringLiteral("main"),
                 const QVariantMap& arguments = {}) {
        const Answer answered = answer(operation, label, arguments);
        if (!answered.error.isEmpty())
            qWarning().noquote() << operation << "failed:" << answered.error;
        return answered.result;
    }
    bool maximized() const { return m_window->windowStates() & Qt::WindowMaximized; }
    // Asks from QML and waits for the answer; returns the error text, empty on success.
    QString askFromQml(const QString& label, const QString& operation) {
        const int before = m_window->property("answers").toInt();
        QMetaObject::invokeMethod(m_window, "ask", Q_ARG(QVariant, label),
                                  Q_ARG(QVariant, operation));
        if (!QTest::qWaitFor([&] { return m_window->property("answers").toInt() > before; }))
            return QStringLiteral("no answer");
        return m_window->property("lastError").toString();
    }

private slots:
    void initTestCase() {
        m_engine = std::make_unique<QQmlApplicationEngine>();
        engine_parts::give(*m_engine, &m_host);
        m_window =
            openMainWindow(*m_engine, m_host, QUrl(QStringLiteral("qrc:/pages/DragWindow.qml")));
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void init() {
        m_window->setWindowStates(Qt::WindowNoState);
        QTRY_VERIFY(!maximized());
        m_window->setProperty("contentPresses", 0);
        // Keep separate tests' clicks from pairing up into double clicks.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    }

    void openedFromTheRecord() {
        QCOMPARE(m_window->title(), QStringLiteral("Zarnu"));
        QVERIFY(m_window->flags() & Qt::FramelessWindowHint);
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_window->size(), QSize(400, 600));
        const qreal scale = m_window->devicePixelRatio();
        const QVariantMap inner = ask("innerSize").toMap();
        QCOMPARE(inner.value("width").toInt(), qRound(400 * scale));
        QCOMPARE(inner.value("height").toInt(), qRound(600 * scale));
        QCOMPARE(ask("scaleFactor").toDouble(), scale);
        QCOMPARE(ask("isDecorated").toBool(), false);
        QCOMPARE(ask("isResizable").toBool(), true);
        QCOMPARE(ask("title").toString(), QStringLiteral("Zarnu"));
        QCOMPARE(ask("name").toString(), QStringLiteral("Zarnu"));
        QCOMPARE(ask("version").toString(), QStringLiteral("0.0.0"));
    }

    void maximizeAndRestore() {
        QCOMPARE(ask("isMaximized").toBool(), false);
        ask("maximize");
        QVERIFY(maximized());
        QCOMPARE(ask("isMaximized").toBool(), true);
        ask("unmaximize");
        QVERIFY(!maximized());
        QCOMPARE(ask("isMaximized").toBool(), false);
        ask("toggleMaximize");
        QVERIFY(maximized());
        ask("toggleMaximize");
        QVERIFY(!maximized());
    }

    void minimizeAndUnminimize() {
        ask("minimize");
        QCOMPARE(ask("isMinimized").toBool(), true);
        ask("unminimize");
        QCOMPARE(ask("isMinimized").toBool(), false);
    }

    void answersLaterFromQml() {
        QMetaObject::invokeMethod(m_window, "ask", Q_ARG(QVariant, "main"),
                                  Q_ARG(QVariant, "maximize"));
        const int before = m_window->property("answers").toInt();
        QVERIFY(!maximized()); // nothing happens while the caller is still running
        QTRY_COMPARE(m_window->property("answers").toInt(), before + 1);
        QVERIFY(maximized());
        QVERIFY(m_window->property("lastError").isNull());

        QCOMPARE(askFromQml("main", "isMaximized"), QString());
        QCOMPARE(m_window->property("lastResult").toBool(), true);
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
        const QString error = askFromQml("main", operation);
        QVERIFY2(error.contains(operation), qPrintable(error));
        QCOMPARE(m_window->title(), QStringLiteral("Zarnu"));
        QVERIFY(m_window->isVisible());
        // The host carries on answering.
        QCOMPARE(askFromQml("main", "title"), QString());
        QCOMPARE(m_window->property("lastResult").toString(), QStringLiteral("Zarnu"));

        const Answer fromCpp = answer(operation);
        QVERIFY2(fromCpp.error.contains(operation), qPrintable(fromCpp.error));
    }

    void unknownLabel() {
        const QString error = askFromQml("settings", "close");
        QVERIFY2(error.contains("settings"), qPrintable(error));
        QVERIFY(m_window->isVisible());
        QVERIFY(answer("maximize", "other").error.contains("other"));
        QVERIFY(!maximized());
    }

    void events() {
        QMetaObject::invokeMethod(m_window, "listen", Q_ARG(QVariant, "ping"));
        QTRY_VERIFY(m_window->property("lastResult").toInt() > 0);
        const int id = m_window->property("lastResult").toInt();
        QSignalSpy fromHost(&m_host, &WindowHost::hostEvent);

        ask("emit", "main", {{"event", "ping"}, {"payload", 7}});
        ask("emit", "main", {{"event", "other"}, {"payload", 8}});
        QCOMPARE(m_window->property("heard").toList(), QVariantList{7});
        QCOMPARE(fromHost.count(), 2);

        const QVariantMap unlisten{{"id", id}};
        QMetaObject::invokeMethod(m_window, "askWith", Q_ARG(QVariant, "unlisten"),
                                  Q_ARG(QVariant, unlisten));
        QTRY_VERIFY(m_window->property("lastError").isNull());
        ask("emit", "main", {{"event", "ping"}, {"payload", 9}});
        QCOMPARE(m_window->property("heard").toList(), QVariantList{7});
    }

    void doubleClickOnDragRegionTogglesMaximized() {
        const QPoint onRegion(60, 20);
        QTest::mouseDClick(m_window, Qt::LeftButton, {}, onRegion);
        QTRY_VERIFY(maximized());
        // Fixed: the next two presses make a double click of their own, not one with the last.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        QTest::mouseDClick(m_window, Qt::LeftButton, {}, onRegion);
        QTRY_VERIFY(!maximized());
        QCOMPARE(m_window->property("contentPresses").toInt(), 0);
    }

    void pressesThatAreNotTheRegions_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QPoint>("point");
        QTest::newRow("primary on the heading") << Qt::LeftButton << QPoint(200, 20);
        QTest::newRow("secondary on the region") << Qt::RightButton << QPoint(60, 20);
    }
    void pressesThatAreNotTheRegions() {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QPoint, point);
        QTest::mouseDClick(m_window, button, {}, point);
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
        QTest::newRow("top, over the drag region") << QPoint(200, 1) << Qt::SizeVerCursor;
        QTest::newRow("bottom") << QPoint(200, 599) << Qt::SizeVerCursor;
        QTest::newRow("top-left") << QPoint(1, 1) << Qt::SizeFDiagCursor;
        QTest::newRow("bottom-left") << QPoint(2, 598) << Qt::SizeBDiagCursor;
        QTest::newRow("inside") << QPoint(200, 300) << Qt::ArrowCursor;
        QTest::newRow("just past the band") << QPoint(5, 300) << Qt::ArrowCursor;
    }
    void edgeBandShowsResizeArrows() {
        QFETCH(QPoint, point);
        QFETCH(Qt::CursorShape, shape);
        QTest::mouseMove(m_window, QPoint(200, 300));
        QCOMPARE(m_window->cursor().shape(), Qt::ArrowCursor);
        QTest::mouseMove(m_window, point);
        QCOMPARE(m_window->cursor().shape(), shape);
        QTest::mouseMove(m_window, QPoint(200, 300));
        QCOMPARE(m_window->cursor().shape(), Qt::ArrowCursor);
    }

    void pressOnEdgeDoesNotReachContent() {
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(1, 300));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(398, 598));
        QTest::qWait(50); // fixed: the content must not get these presses within this time
        QCOMPARE(m_window->property("contentPresses").toInt(), 0);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(20, 300));
        QTRY_COMPARE(m_window->property("contentPresses").toInt(), 1);
    }

    void edgeBandRestsWhileMaximized() {
        ask("maximize");
        QTest::mouseMove(m_window, QPoint(1, 300));
        QCOMPARE(m_window->cursor().shape(), Qt::ArrowCursor);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(1, 300));
        QTRY_COMPARE(m_window->property("contentPresses").toInt(), 1);
        QVERIFY(maximized());
    }

    void closeClosesTheWindow() {
        ask("close");
        QTRY_VERIFY(!m_window->isVisible());
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
