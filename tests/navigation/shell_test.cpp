// The program's main window as it starts, with the preferences in a private folder that holds
// the theme "light": navigation between places, links, the life of screens, and the error screen
// that replaces the frame when a screen fails while it is made.

#include "preferences/identity.h"
#include "preferences/preferences.h"
#include "src/program.h"
#include "tests/support/log_capture.h"
#include "tests/support/window_checks.h"
#include "ui/frame/navigation/navigation.h"
#include "ui/frame/navigation/screen_table.h"
#include "ui/theme/theme.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <stdexcept>

using places::Screen;
using namespace windowcheck;

namespace {

// A screen part whose C++ side throws while it is made.
class ThrowingItem : public QQuickItem {
public:
    ThrowingItem() { throw std::runtime_error("ThrowingItem refused to be made"); }
};

// Colours whose channel differences add up to less than this count as the same.
constexpr int nearby = 30;

// What the first frame of the window was drawn with, read while the scene was synchronised.
struct FirstFrame {
    bool seen = false;
    bool dark = true;
    QColor frameColour;
};
FirstFrame firstFrame;

QQuickItem* shellOf(QQuickWindow* window) {
    const auto items = window->findChildren<QQuickItem*>();
    for (QQuickItem* item : items)
        if (item->metaObject()->indexOfProperty("errorScreen") >= 0)
            return item;
    return nullptr;
}

QQuickItem* itemProperty(QObject* object, const char* name) {
    return object ? object->property(name).value<QQuickItem*>() : nullptr;
}

QUrl testScreen(const QString& file) {
    return QUrl("qrc:/test/screens/" + file);
}

} // namespace

class ShellTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void firstFrameHasTheStoredLightTheme();
    void placeShowsItsScreen_data();
    void placeShowsItsScreen();
    void headerLinksOfTheTwoScreens();
    void linkFollowsOnUnmodifiedPrimaryClick_data();
    void linkFollowsOnUnmodifiedPrimaryClick();
    void linkFollowsOnEnterWithFocus();
    void linkOnAButtonFollowsAndTheButtonStillGetsTheClick();
    void screenIsMadeAnewOnlyWhenTheScreenChanges();
    void linkToThePlaceShownReplacesTheHistoryEntry();
    void failureWhileMakingAScreenShowsTheErrorScreen_data();
    void failureWhileMakingAScreenShowsTheErrorScreen();
    void homeRetriesTheRecordScreenUntilItDraws();
    void errorScreenLayout_data();
    void errorScreenLayout();
    void errorScreenBackgroundIsADragRegion();
    void errorScreenCloseButtonClosesTheWindow();

private:
    QQuickItem* shell() const { return shellOf(m_window); }
    QQuickItem* frame() const { return itemProperty(shell(), "frame"); }
    QQuickItem* errorScreen() const { return itemProperty(shell(), "errorScreen"); }
    // The screen inside the frame's content area, and the loader that made it.
    QQuickItem* screenLoader() const { return itemProperty(frame(), "screenItem"); }
    QQuickItem* screen() const { return itemProperty(screenLoader(), "item"); }
    QString screenName() const { return screen() ? screen()->objectName() : QString(); }
    QQuickItem* screenChild(const char* name) const {
        return screen() ? screen()->findChild<QQuickItem*>(name) : nullptr;
    }
    // Error-level lines of the diagnostic log that mention `cause`.
    int errorsMentioning(const QString& cause) const;
    // Draws the two screens from the test screens, starting at "/".
    void useTestScreens();
    // Shows the error screen for a failing settings screen.
    void failSettingsScreen();

    std::unique_ptr<Program> m_program;
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    Navigation* m_navigation = nullptr;
    std::optional<LogCapture> m_log;
};

void ShellTest::initTestCase() {
    // The program reads the preferences once, as it is made: they are stored before.
    QSettings stored(QSettings::NativeFormat, QSettings::UserScope, identity::identifier,
                     QStringLiteral("preferences"));
    QVERIFY(stored.fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    stored.setValue("theme", "\"light\"");
    stored.sync();
    m_program = std::make_unique<Program>();
    m_log.emplace();

    m_engine = new QQmlApplicationEngine(this);
    Theme* theme = &m_program->theme();
    connect(m_engine, &QQmlApplicationEngine::objectCreated, this, [theme](QObject* object) {
        auto* window = qobject_cast<QQuickWindow*>(object);
        if (!window)
            return;
        // Emitted on the render thread while the interface thread waits, so reading is safe.
        connect(
            window, &QQuickWindow::beforeSynchronizing, window,
            [window, theme] {
                if (firstFrame.seen)
                    return;
                firstFrame.seen = true;
                firstFrame.dark = theme->dark();
                QQuickItem* frame = itemProperty(shellOf(window), "frame");
                firstFrame.frameColour =
                    frame ? frame->property("color").value<QColor>() : QColor();
            },
            Qt::DirectConnection);
    });
    m_window = m_program->openMainWindow(*m_engine);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_navigation = Navigation::of(m_engine);
}

void ShellTest::cleanupTestCase() {
    // The window goes before the parts it shows.
    delete m_engine;
    m_program.reset();
    m_log.reset();
}

int ShellTest::errorsMentioning(const QString& cause) const {
    const QLatin1String error("error: ");
    int count = 0;
    for (const QString& line : m_log->lines())
        count += line.startsWith(error) && line.sliced(error.size()).contains(cause);
    return count;
}

void ShellTest::init() {
    screen_table::resetForTesting();
    m_navigation->follow("/");
    QTRY_VERIFY(screen() && !errorScreen());
    QCOMPARE(m_navigation->place(), QStringLiteral("/"));
}

void ShellTest::useTestScreens() {
    screen_table::overrideForTesting(Screen::Record, testScreen("RecordProbe.qml"));
    screen_table::overrideForTesting(Screen::Settings, testScreen("SettingsProbe.qml"));
    m_navigation->follow("/");
    QTRY_COMPARE(screenName(), QStringLiteral("recordProbe"));
}

void ShellTest::firstFrameHasTheStoredLightTheme() {
    QTRY_VERIFY(firstFrame.seen);
    QVERIFY(!firstFrame.dark);
    QCOMPARE(firstFrame.frameColour, Theme::color("light", 100));
    QCOMPARE(m_program->preferences().theme(), QStringLiteral("light"));

    const QImage shot = m_window->grabWindow();
    keep(shot, "start-light");
    QCOMPARE(colourAt(shot, {200, 16}), Theme::color("light", 50).name());
    QCOMPARE(colourAt(shot, {2, 590}), Theme::color("light", 100).name());
}

// The program's own table: the record-and-translate screen at "/" and at every place that is
// not the settings screen's, which ignores letter case and trailing slashes.
void ShellTest::placeShowsItsScreen_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<Screen>("shows");
    QTest::newRow("/") << "/" << Screen::Record;
    QTest::newRow("/settings") << "/settings" << Screen::Settings;
    QTest::newRow("/Settings") << "/Settings" << Screen::Settings;
    QTest::newRow("/settings/") << "/settings/" << Screen::Settings;
    QTest::newRow("/abc") << "/abc" << Screen::Record;
    QTest::newRow("/settings/settings") << "/settings/settings" << Screen::Record;
}

void ShellTest::placeShowsItsScreen() {
    QFETCH(QString, place);
    QFETCH(Screen, shows);
    m_navigation->follow(place);
    QTRY_COMPARE(screenLoader()->property("source").toUrl(), screen_table::url(shows));
    QVERIFY(screen());
    QVERIFY(!errorScreen());
    QVERIFY(frame()->isVisible());
}

// The record screen's header button and the settings screen's back arrow both link to "settings".
void ShellTest::headerLinksOfTheTwoScreens() {
    const QUrl record = screen_table::url(Screen::Record);
    const QUrl settings = screen_table::url(Screen::Settings);
    const struct {
        const char* link;
        QString place;
        QUrl shows;
    } steps[] = {{"headerButton", "/settings", settings},
                 {"backLink", "/settings/settings", record},
                 {"headerButton", "/settings", settings}};
    for (const auto& step : steps) {
        QQuickItem* link = nullptr;
        QTRY_VERIFY((link = screenChild(step.link)));
        // The header buttons drop in as their screen appears.
        QTRY_VERIFY(headerButtonInPlace(link));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(link));
        QTRY_COMPARE(m_navigation->place(), step.place);
        QTRY_COMPARE(screenLoader()->property("source").toUrl(), step.shows);
        QVERIFY(screen());
    }
    keep(m_window, "settings-light");
}

void ShellTest::linkFollowsOnUnmodifiedPrimaryClick_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("follows");
    QTest::newRow("primary") << Qt::LeftButton << Qt::KeyboardModifiers() << true;
    QTest::newRow("primary with Ctrl")
        << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
    QTest::newRow("primary with Shift")
        << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
    QTest::newRow("primary with Alt")
        << Qt::LeftButton << Qt::KeyboardModifiers(Qt::AltModifier) << false;
    QTest::newRow("primary with the system key")
        << Qt::LeftButton << Qt::KeyboardModifiers(Qt::MetaModifier) << false;
    QTest::newRow("secondary") << Qt::RightButton << Qt::KeyboardModifiers() << false;
    QTest::newRow("middle") << Qt::MiddleButton << Qt::KeyboardModifiers() << false;
}

void ShellTest::linkFollowsOnUnmodifiedPrimaryClick() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, follows);
    useTestScreens();
    QTest::mouseClick(m_window, button, modifiers, centreOf(screenChild("link")));
    if (follows) {
        QTRY_COMPARE(screenName(), QStringLiteral("settingsProbe"));
        QCOMPARE(m_navigation->place(), QStringLiteral("/settings"));
    } else {
        QTest::qWait(50); // fixed: a link that followed would have moved on within this time
        QCOMPARE(m_navigation->place(), QStringLiteral("/"));
        QCOMPARE(screenName(), QStringLiteral("recordProbe"));
    }
}

void ShellTest::linkFollowsOnEnterWithFocus() {
    useTestScreens();
    QQuickItem* link = screenChild("link");
    // Without focus on the link, Enter does nothing.
    QTest::keyClick(m_window, Qt::Key_Return);
    QTest::qWait(50); // fixed: a link that followed would have moved on within this time
    QCOMPARE(m_navigation->place(), QStringLiteral("/"));

    link->forceActiveFocus();
    QTest::keyClick(m_window, Qt::Key_Return);
    QTRY_COMPARE(screenName(), QStringLiteral("settingsProbe"));

    // From the settings screen the same target leads on, by the catch-all, to the record screen.
    screenChild("link")->forceActiveFocus();
    QTest::keyClick(m_window, Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_COMPARE(screenName(), QStringLiteral("recordProbe"));
    QCOMPARE(m_navigation->place(), QStringLiteral("/settings/settings"));
}

void ShellTest::linkOnAButtonFollowsAndTheButtonStillGetsTheClick() {
    useTestScreens();
    m_navigation->follow("settings");
    QTRY_COMPARE(screenName(), QStringLiteral("settingsProbe"));
    QQuickItem* settings = screen();
    QQuickItem* button = screenChild("button");
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(button));
    QTRY_COMPARE(m_navigation->place(), QStringLiteral("/Settings"));
    QCOMPARE(screen(), settings);
    QCOMPARE(button->property("clicks").toInt(), 1);

    // A press on the link and a release outside it is no click.
    m_navigation->follow("/settings");
    QTRY_COMPARE(screenName(), QStringLiteral("settingsProbe"));
    QQuickItem* link = screenChild("link");
    QTest::mousePress(m_window, Qt::LeftButton, {}, centreOf(link));
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, centreOf(link) + QPoint(200, 200));
    QTest::qWait(50); // fixed: a link that followed would have moved on within this time
    QCOMPARE(m_navigation->place(), QStringLiteral("/settings"));
}

void ShellTest::screenIsMadeAnewOnlyWhenTheScreenChanges() {
    useTestScreens();
    QPointer<QQuickItem> record = screen();
    m_navigation->follow("/abc");
    QCOMPARE(m_navigation->place(), QStringLiteral("/abc"));
    QTest::qWait(50); // fixed: a screen made anew would have replaced this one within this time
    QCOMPARE(screen(), record.data());

    m_navigation->follow("/settings");
    QTRY_COMPARE(screenName(), QStringLiteral("settingsProbe"));
    QTRY_VERIFY(record.isNull());
    QPointer<QQuickItem> settings = screen();
    m_navigation->follow("/Settings/");
    QTest::qWait(50); // fixed: as above, the screen must stay
    QCOMPARE(screen(), settings.data());

    m_navigation->follow("settings");
    QTRY_COMPARE(screenName(), QStringLiteral("recordProbe"));
    QTRY_VERIFY(settings.isNull());
    QVERIFY(frame()->isVisible());
}

void ShellTest::linkToThePlaceShownReplacesTheHistoryEntry() {
    useTestScreens();
    m_navigation->follow("/abc");
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(screenChild("link")));
    QTRY_COMPARE(m_navigation->place(), QStringLiteral("/settings"));
    m_navigation->follow("/settings");
    m_navigation->follow("/settings");
    QVERIFY(m_navigation->back());
    QCOMPARE(m_navigation->place(), QStringLiteral("/abc"));
    QTRY_COMPARE(screenName(), QStringLiteral("recordProbe"));
    QVERIFY(m_navigation->forward());
    QCOMPARE(m_navigation->place(), QStringLiteral("/settings"));
    QVERIFY(!m_navigation->forward());
}

void ShellTest::failureWhileMakingAScreenShowsTheErrorScreen_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("cause");
    QTest::newRow("script exception") << "ThrowsWhenCompleted.qml"
                                      << "screen failed";
    QTest::newRow("thrown text") << "ThrowsText.qml"
                                 << "screen failed with a bare text";
    QTest::newRow("binding error") << "BindingTypeError.qml"
                                   << "TypeError";
    QTest::newRow("unknown type") << "UnknownType.qml"
                                  << "NoSuchType";
    QTest::newRow("C++ exception") << "ThrowingConstructor.qml"
                                   << "ThrowingItem refused to be made";
    QTest::newRow("not an item") << "NotAnItem.qml"
                                 << "is not an Item";
}

void ShellTest::failureWhileMakingAScreenShowsTheErrorScreen() {
    QFETCH(QString, file);
    QFETCH(QString, cause);
#ifdef __SANITIZE_ADDRESS__
    // Qt's object creator is not safe against exceptions: what it made before the throw is never
    // freed, and LeakSanitizer would fail the run for Qt's loss.
    if (file == QLatin1String("ThrowingConstructor.qml"))
        QSKIP("a C++ exception thrown through Qt's object creator leaks what Qt made before it");
#endif
    useTestScreens();
    screen_table::overrideForTesting(Screen::Settings, testScreen(file));
    m_log->clear();
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(screenChild("link")));

    QTRY_VERIFY(errorScreen());
    QCOMPARE(m_navigation->place(), QStringLiteral("/settings"));
    QVERIFY(!frame());
    QCOMPARE(errorScreen()->size(), QSizeF(400, 600));
    QCOMPARE(itemProperty(errorScreen(), "heading")->property("text").toString(), "Error");
    QCOMPARE(itemProperty(errorScreen(), "message")->property("text").toString(),
             QStringLiteral("Sorry, an unexpected error has occurred {}  ."));
    // Once when caught, once when the error screen shows.
    QCOMPARE(errorsMentioning(cause), 2);

    QTest::mouseClick(m_window, Qt::LeftButton, {},
                      centreOf(itemProperty(errorScreen(), "homeLink")));
    QTRY_COMPARE(screenName(), QStringLiteral("recordProbe"));
    QCOMPARE(m_navigation->place(), QStringLiteral("/"));
    QVERIFY(!errorScreen());
    QVERIFY(itemProperty(frame(), "titleBar")->isVisible());
}

void ShellTest::homeRetriesTheRecordScreenUntilItDraws() {
    useTestScreens();
    screen_table::overrideForTesting(Screen::Record, testScreen("ThrowsWhenCompleted.qml"));
    m_log->clear();
    m_navigation->follow("/");
    QTRY_VERIFY(errorScreen());
    QCOMPARE(errorsMentioning("screen failed"), 2);

    // "Home" at "/" draws the frame and the record screen again, which fails again.
    QPointer<QQuickItem> first = errorScreen();
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(itemProperty(first, "homeLink")));
    QTRY_COMPARE(errorsMentioning("screen failed"), 4);
    QTRY_VERIFY(errorScreen() && errorScreen() != first);

    screen_table::overrideForTesting(Screen::Record, testScreen("RecordProbe.qml"));
    QTest::mouseClick(m_window, Qt::LeftButton, {},
                      centreOf(itemProperty(errorScreen(), "homeLink")));
    QTRY_COMPARE(screenName(), QStringLiteral("recordProbe"));
    QVERIFY(!errorScreen());
    QCOMPARE(m_navigation->place(), QStringLiteral("/"));
    QCOMPARE(errorsMentioning("screen failed"), 4);
}

void ShellTest::failSettingsScreen() {
    useTestScreens();
    screen_table::overrideForTesting(Screen::Settings, testScreen("ThrowsWhenCompleted.qml"));
    m_navigation->follow("/settings");
    QTRY_VERIFY(errorScreen());
}

void ShellTest::errorScreenLayout_data() {
    QTest::addColumn<QString>("theme");
    QTest::newRow("light") << "light";
    QTest::newRow("dark") << "dark";
}

void ShellTest::errorScreenLayout() {
    QFETCH(QString, theme);
    m_program->preferences().updateTheme(theme);
    failSettingsScreen();
    QQuickItem* screen = errorScreen();
    QQuickItem* heading = itemProperty(screen, "heading");
    QQuickItem* message = itemProperty(screen, "message");
    QQuickItem* icon = itemProperty(screen, "icon");
    QQuickItem* home = itemProperty(screen, "homeLink");
    QQuickItem* close = itemProperty(screen, "closeButton");
    const QImage shot = m_window->grabWindow();
    keep(shot, "error-screen-" + theme);
    m_program->preferences().updateTheme("light");

    const QString background = Theme::color("dark", 950).name();
    for (const QPoint corner : {QPoint(1, 1), QPoint(398, 598), QPoint(1, 598), QPoint(200, 5)})
        QCOMPARE(colourAt(shot, corner), background);
    // No title bar: the top rows are the screen's own background.
    QCOMPARE(pixelsOfColour(shot, {0, 0, 360, 32}, Theme::color("dark", 950), nearby), 360 * 32);

    const QColor primary = Theme::color("primary", 500);
    const QRectF headingBox(heading->mapToScene({0, 0}), heading->size());
    QCOMPARE(heading->property("font").value<QFont>().pixelSize(), 60);
    QCOMPARE(heading->height(), 60.0);
    QVERIFY(pixelsOfColour(shot, headingBox, primary, nearby) > 300);
    QVERIFY(pixelsOfColour(shot, QRectF(message->mapToScene({0, 0}), message->size()), primary,
                           nearby) > 30);
    // The icon turns, so its place is read from its unturned box.
    const QRectF iconBox(icon->parentItem()->mapToScene(icon->position()), icon->size());
    QVERIFY(pixelsOfColour(shot, iconBox, primary, nearby) > 1000);
    QVERIFY(pixelsOfColour(shot, QRectF(home->mapToScene({0, 0}), home->size()), primary, nearby) >
            5);

    // One column, centred, 20 px apart, with 16 px more below the heading and the paragraph.
    const double headingBottom = headingBox.bottom();
    const double messageTop = message->mapToScene({0, 0}).y();
    QCOMPARE(messageTop - headingBottom, 36.0);
    QCOMPARE(iconBox.top() - (messageTop + message->height()), 36.0);
    QCOMPARE(icon->size(), QSizeF(112, 112));
    QCOMPARE(iconBox.center().x(), 200.0);
    QCOMPARE(centreOf(heading).x(), 200);

    // The icon keeps turning.
    const QImage turned = shot.copy(iconBox.toRect());
    QTRY_VERIFY(m_window->grabWindow().copy(iconBox.toRect()) != turned);

    // The close button: 28 px square, 12 px from the top and right edges, error-500 cross.
    QCOMPARE(QRectF(close->mapToScene({0, 0}), close->size()), QRectF(400 - 12 - 28, 12, 28, 28));
    QVERIFY(pixelsOfColour(shot, QRectF(close->mapToScene({0, 0}), close->size()),
                           Theme::color("error", 500), nearby) > 50);
    QCOMPARE(colourAt(shot, close->mapToScene({2, 14}).toPoint()), background);
    QTest::mouseMove(m_window, close->mapToScene({2, 14}).toPoint());
    QTRY_COMPARE(colourAt(m_window->grabWindow(), close->mapToScene({2, 14}).toPoint()),
                 Theme::color("dark", 800).name());
    QTest::mouseMove(m_window, {200, 590});
}

void ShellTest::errorScreenBackgroundIsADragRegion() {
    failSettingsScreen();
    QQuickItem* heading = itemProperty(errorScreen(), "heading");
    QTest::mouseDClick(m_window, Qt::LeftButton, {}, centreOf(heading));
    QTest::qWait(200); // fixed: the window must not be maximized within this time
    QVERIFY(!(m_window->windowStates() & Qt::WindowMaximized));

    QTest::mouseDClick(m_window, Qt::LeftButton, {}, {10, 300});
    QTRY_VERIFY(m_window->windowStates() & Qt::WindowMaximized);
    // Fixed: the next two presses make a double click of their own, not one with the last press.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    QTest::mouseDClick(m_window, Qt::LeftButton, {}, {10, 300});
    QTRY_VERIFY(!(m_window->windowStates() & Qt::WindowMaximized));
    QTRY_COMPARE(errorScreen()->size(), QSizeF(400, 600));
}

void ShellTest::errorScreenCloseButtonClosesTheWindow() {
    failSettingsScreen();
    QTest::mouseClick(m_window, Qt::LeftButton, {},
                      centreOf(itemProperty(errorScreen(), "closeButton")));
    QTRY_VERIFY(!m_window->isVisible());
}

int main(int argc, char* argv[]) {
    // The preferences live in a folder of this run only.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QGuiApplication app(argc, argv);
    identity::apply();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    qmlRegisterType<ThrowingItem>("ZarnuTest", 1, 0, "ThrowingItem");
    ShellTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "shell_test.moc"
