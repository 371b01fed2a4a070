// Runs the program as a process: its window at start shows the stored theme's colours, it ends
// with status 0 however its window is closed, and with 101 and the cause on standard error when
// its window cannot be made.

#include "tests/support/window_checks.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <xcb/xcb.h>

using namespace windowcheck;

namespace {

// Looks up the number the X server uses for a name. The 0 lets the server create the atom when it
// does not exist yet, so XCB_ATOM_NONE comes back only when the request fails. The reply belongs
// to the caller and is released with free, which accepts null.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const auto cookie = xcb_intern_atom(connection, 0, qstrlen(name), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return found;
}

// The top-level X11 window that process `pid` shows, or none.
xcb_window_t windowOf(xcb_connection_t* connection, qint64 pid) {
    // Qt writes the process id into this property on its top-level windows, which is how a window
    // is matched to the started process.
    const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");
    // The search covers the direct children of the first screen's root window, not windows nested
    // deeper.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    xcb_window_t found = XCB_WINDOW_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    // A failed query leaves tree null and the loop does not run, so the result is XCB_WINDOW_NONE.
    // The loop goes on after a match; children are listed from bottom to top, so the topmost match
    // wins.
    for (int i = 0; tree && i < xcb_query_tree_children_length(tree); ++i) {
        // The last argument asks for one 32-bit unit, which is all a process id takes. A window
        // without the property still gives a reply, but with length 0, hence the check for 4 bytes
        // before the value is read.
        const auto cookie =
            xcb_get_property(connection, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1);
        xcb_get_property_reply_t* property = xcb_get_property_reply(connection, cookie, nullptr);
        if (property && xcb_get_property_value_length(property) == 4 &&
            *static_cast<quint32*>(xcb_get_property_value(property)) == pid) {
            // A window can exist before it is shown. Only a viewable one is accepted, since it is
            // the one that can be photographed and closed.
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, children[i]), nullptr);
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                found = children[i];
            free(attributes);
        }
        free(property);
    }
    free(tree);
    return found;
}

// What the X server shows of `window`, as a screenshot would take it.
QImage screenshotOf(xcb_connection_t* connection, xcb_window_t window) {
    // The size is needed for the image request below; no reply means that the window is gone, and
    // the caller gets a null image.
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (!geometry)
        return {};
    // The server refuses this request for a window that is not viewable or lies partly off the
    // screen. The reply is then null and so is the returned image, which callers can treat as not
    // ready yet.
    const auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                      geometry->width, geometry->height, ~0u);
    xcb_get_image_reply_t* image = xcb_get_image_reply(connection, cookie, nullptr);
    QImage shot;
    // A 24-bit screen keeps each pixel in 32 bits, blue first: QImage's RGB32 on this machine.
    if (image && xcb_get_image_data_length(image) == geometry->width * geometry->height * 4)
        shot = QImage(xcb_get_image_data(image), geometry->width, geometry->height,
                      QImage::Format_RGB32)
                   .copy();
    // QImage only wraps the buffer it is given, so the copy above has to be made before the reply
    // is freed.
    free(image);
    free(geometry);
    return shot;
}

// Asks the window to close the way a window manager's close button does.
void sendClose(xcb_connection_t* connection, xcb_window_t window) {
    // Zeroed first, so the unused data words do not carry stray bytes to the server.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    // Format 32 makes the receiver read the data as 32-bit words, matching data32 below.
    message.format = 32;
    message.window = window;
    message.type = atom(connection, "WM_PROTOCOLS");
    message.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the message to the client that created the
    // window, here the started program.
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    // xcb collects requests in a buffer; without the flush the message could stay there while the
    // test waits for the process to end.
    xcb_flush(connection);
}

} // namespace

class ProcessTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    // A process whose per-user files land in a folder of the test's own.
    void prepare(QProcess& process, const QString& program, const QStringList& arguments = {}) {
        // The inherited environment is kept because the child needs, among others, DISPLAY to
        // reach the same X server. Only the folders for settings, data and cache are redirected.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        environment.insert("XDG_DATA_HOME", m_home.filePath("data"));
        environment.insert("XDG_CACHE_HOME", m_home.filePath("cache"));
        process.setProcessEnvironment(environment);
        process.setProgram(program);
        process.setArguments(arguments);
    }

    // Starts the program and waits for its window; a null window when none came.
    xcb_window_t start(QProcess& zarnu, xcb_connection_t* connection) {
        // The caller owns the process. When a check fails and the test returns early, QProcess's
        // destructor kills a program that is still running.
        prepare(zarnu, ZARNU_EXECUTABLE);
        zarnu.start();
        if (!zarnu.waitForStarted())
            return XCB_WINDOW_NONE;
        xcb_window_t window = XCB_WINDOW_NONE;
        // The window appears some time after the process has started, so the root's children are
        // searched again and again for up to 20 seconds.
        const bool found = QTest::qWaitFor(
            [&] {
                window = windowOf(connection, zarnu.processId());
                return window != XCB_WINDOW_NONE;
            },
            20000);
        return found ? window : xcb_window_t(XCB_WINDOW_NONE);
    }

private slots:
    // With empty storage the window opens dark; with "light" stored it opens light. The points:
    // the middle of the title bar (its drag region) and a corner of the frame that no screen
    // draws on.
    void windowAtStartShowsTheThemeColours_data() {
        QTest::addColumn<QString>("storedTheme");
        QTest::addColumn<QString>("titleBar");
        QTest::addColumn<QString>("frame");
        QTest::newRow("first start: dark") << QString() << "#080708"
                                           << "#0d0c0e";
        // The stored value includes its quotation marks: the raw string holds "light" with them,
        // seven characters.
        QTest::newRow("light stored") << R"("light")"
                                      << "#ffffff"
                                      << "#faffff";
    }
    void windowAtStartShowsTheThemeColours() {
        QFETCH(QString, storedTheme);
        QFETCH(QString, titleBar);
        QFETCH(QString, frame);
        // This is the file below the XDG_CONFIG_HOME that prepare hands to the program, so the
        // test can write the theme before the start.
        QSettings preferences(m_home.filePath("config/app.zarnu.zarnu/preferences.conf"),
                              QSettings::IniFormat);
        // Both rows share m_home, so a theme left by an earlier row has to go.
        preferences.clear();
        if (!storedTheme.isEmpty())
            preferences.setValue("theme", storedTheme);
        // Writes the file now; the program reads it from another process and cannot see values
        // still held in memory.
        preferences.sync();

        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(connection));
        QProcess zarnu;
        const xcb_window_t window = start(zarnu, connection);
        QVERIFY(window != XCB_WINDOW_NONE);
        // The points are pixels of a 400 × 600 shot, so they fit a window at 100 % scaling. The
        // frame point lies 4 px from the left edge and has its mirror image at x 395.
        const QPoint inTitleBar(200, 16), inFrame(4, 596);
        QImage shot;
        // Without the colours in time, the comparisons below say which ones were seen.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                shot = screenshotOf(connection, window);
                return colourAt(shot, inTitleBar) == titleBar && colourAt(shot, inFrame) == frame;
            },
            10000));
        keep(shot, QStringLiteral("app-") + QTest::currentDataTag());
        QCOMPARE(shot.size(), QSize(400, 600));
        QCOMPARE(colourAt(shot, inTitleBar), titleBar);
        QCOMPARE(colourAt(shot, {399, 0}), titleBar);
        QCOMPARE(colourAt(shot, {250, 31}), titleBar);
        QCOMPARE(colourAt(shot, inFrame), frame);
        QCOMPARE(colourAt(shot, {395, 596}), frame);

        sendClose(connection, window);
        QVERIFY(zarnu.waitForFinished(20000));
        QCOMPARE(zarnu.exitCode(), 0);
        xcb_disconnect(connection);
    }

    void closingTheWindowEndsWithStatusZero() {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(connection));
        // Each run is a new process, which gives a fault that shows only now and then on exit more
        // than one chance to appear.
        for (int run = 0; run < 3; ++run) {
            QProcess zarnu;
            const xcb_window_t window = start(zarnu, connection);
            QVERIFY(window != XCB_WINDOW_NONE);
            sendClose(connection, window);
            QVERIFY(zarnu.waitForFinished(20000));
            // The exit code means something only after a normal exit, so a crash is ruled out
            // first.
            QCOMPARE(zarnu.exitStatus(), QProcess::NormalExit);
            QVERIFY2(zarnu.exitCode() == 0, zarnu.readAllStandardError().constData());
        }
        xcb_disconnect(connection);
    }

    void closingThroughTheHostSavesAndEndsWithStatusZero() {
        QProcess runner;
        // The page closes the window itself, so this test needs neither a window lookup nor a
        // connection to the X server.
        prepare(runner, PAGE_RUNNER, {QStringLiteral("qrc:/pages/ClosesItself.qml")});
        runner.start();
        QVERIFY(runner.waitForFinished(20000));
        QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
        QVERIFY2(runner.exitCode() == 0, runner.readAllStandardError().constData());
        // Read after the process has ended: the runner sets the value while quitting and never
        // syncs it, so finding it in the file shows that the exit path wrote it.
        const QSettings saved(m_home.filePath("config/app.zarnu.zarnu/Zarnu.conf"),
                              QSettings::IniFormat);
        QCOMPARE(saved.value("closing/saved").toString(), QStringLiteral("yes"));
    }

    void windowThatCannotBeMadeEndsWith101_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("cause");
        QTest::newRow("missing") << "qrc:/pages/Missing.qml"
                                 << "Missing.qml";
        QTest::newRow("broken") << "qrc:/pages/Broken.qml"
                                << "notAProperty";
    }
    void windowThatCannotBeMadeEndsWith101() {
        QFETCH(QString, page);
        QFETCH(QString, cause);
        QProcess runner;
        prepare(runner, PAGE_RUNNER, {page});
        runner.start();
        QVERIFY(runner.waitForFinished(20000));
        QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
        QCOMPARE(runner.exitCode(), 101);
        // The output has to name the cause as well as the general failure: the missing file in one
        // row, the unknown property in the other.
        const QString error = QString::fromLocal8Bit(runner.readAllStandardError());
        QVERIFY2(error.contains("An error occurred while running the application"),
                 qPrintable(error));
        QVERIFY2(error.contains(cause), qPrintable(error));
    }
};

// QProcess and qWaitFor need an application object, but the test itself opens no window.
QTEST_GUILESS_MAIN(ProcessTest)
#include "process_test.moc"
