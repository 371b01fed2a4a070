// The record screen's status line in the program's main window under Xvfb, over a scripted audio
// platform and a scripted translation service, in both themes: what it draws at rest, while
// recording, in line, with a translated text and after a failure, with the record button's
// centre in the same place in every one; the keyboard order; Cancel and replay by their keys and
// clicks. Screenshots go to $ZARNU_SCREENSHOTS when it names a folder.
#include "preferences/preferences.h"
#include "src/program.h"
#include "tests/audio/scripted_audio_platform.h"
#include "tests/support/log_capture.h"
#include "tests/support/window_checks.h"
#include "tests/translate/scripted_service.h"
#include "ui/theme/theme.h"
#include "ui/translate/record_screen_state.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace windowcheck;

namespace {

const QString speech = QStringLiteral("http://127.0.0.1:7860/file=/tmp/out.wav");

} // namespace

class StatusLineWindowTest : public QObject {
    Q_OBJECT

    ScriptedAudioPlatform platform;
    ScriptedService service;
    Program program{{&platform, &service}};
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;

    QQuickItem* item(const QString& name) const {
        return findItem(window->contentItem(), name, Visibility::VisibleOnly);
    }
    QPoint buttonCentre() const {
        QQuickItem* button = item(QStringLiteral("recordButton"));
        return button ? centreOf(button) : QPoint(-1, -1);
    }
    RecordScreenState* screenState() const { return window->findChild<RecordScreenState*>(); }
    // The words the line shows once they have faded in.
    bool wordsShown(const QString& words) const {
        QQuickItem* text = item(QStringLiteral("statusText"));
        return text && text->property("text").toString() == words &&
               qFuzzyCompare(text->parentItem()->opacity(), 1.0);
    }
    bool resultShown() const {
        QQuickItem* result = item(QStringLiteral("playerSlot"));
        return result && qFuzzyCompare(result->opacity(), 1.0) && !item("statusText");
    }
    // The status line's area: from below the button to the bottom of the main area.
    QRect lineArea() const {
        QQuickItem* button = item(QStringLiteral("recordButton"));
        const QPointF corner = button->mapToScene({0, button->height()});
        return QRect(0, int(corner.y()) + 2, window->width(), 120);
    }
    QColor secondary() {
        return program.theme().dark() ? Theme::color("dark", 300) : Theme::color("dark", 500);
    }
    // The player's log since it was last cleared: stopped and played again, nothing else.
    bool replayed() const {
        const QStringList lines = platform.log().filter(QStringLiteral("player"));
        return lines.size() == 2 && lines[0].endsWith(QLatin1String(" stop")) &&
               lines[1] == lines[0].chopped(4) + QLatin1String("play");
    }
    void clickOn(QQuickItem* target) {
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(target));
    }

private slots:
    void init() {
        engine = std::make_unique<QQmlApplicationEngine>();
        window = program.openMainWindow(*engine);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(item(QStringLiteral("recordButton")));
        QVERIFY(screenState());
        // The header's entrance ends first, so screenshots compare.
        QTRY_VERIFY(headerButtonInPlace(item(QStringLiteral("headerButton"))));
    }
    void cleanup() {
        engine.reset();
        window = nullptr;
        platform.clearLog();
    }

    void everyStateKeepsTheButtonInPlace_data() {
        QTest::addColumn<QString>("theme");
        QTest::newRow("dark") << "dark";
        QTest::newRow("light") << "light";
    }

    void everyStateKeepsTheButtonInPlace() {
        QFETCH(QString, theme);
        program.preferences().updateTheme(theme);
        QCOMPARE(program.theme().dark(), theme == "dark");
        // The languages' line fades to the theme's quiet colour.
        QTRY_COMPARE(item(QStringLiteral("languagePairText"))->property("color").value<QColor>(),
                     secondary());
        const QColor background = program.theme().backgroundColor();
        const QPoint centre = buttonCentre();

        // At rest the line draws nothing and takes no room: the screen is the same without it.
        QQuickItem* line = item(QStringLiteral("statusLine"));
        const QImage rest = window->grabWindow();
        keep(rest, theme + "-rest");
        QCOMPARE(line->height(), 0.0);
        line->setVisible(false);
        QCOMPARE(window->grabWindow(), rest);
        line->setVisible(true);

        // Once the words have faded in.
        const auto shownWithInk = [&](const QString& name) {
            const QImage shot = window->grabWindow();
            keep(shot, theme + "-" + name);
            return inkPixels(shot, lineArea(), secondary(), background);
        };

        clickOn(item(QStringLiteral("recordButton")));
        QTRY_VERIFY(wordsShown("0:00"));
        QVERIFY(shownWithInk("recording") > 20);
        QCOMPARE(buttonCentre(), centre);

        clickOn(item(QStringLiteral("recordButton")));
        QTRY_COMPARE(service.waiting(), 1);
        service.setQueue(3, 7, 20);
        QTRY_VERIFY(wordsShown("In line: 3rd of 7, about 20 s"));
        QVERIFY(item(QStringLiteral("cancelButton")));
        QVERIFY(shownWithInk("in-line") > 100);
        QCOMPARE(buttonCentre(), centre);

        service.answer(speech, QStringLiteral("¿Dónde está la estación de tren?"));
        QTRY_VERIFY(resultShown());
        QVERIFY(item(QStringLiteral("translatedText")));
        QVERIFY(item(QStringLiteral("replayButton")));
        QVERIFY(!item(QStringLiteral("cancelButton")));
        const QImage translated = window->grabWindow();
        keep(translated, theme + "-translated");
        QVERIFY(inkPixels(translated, lineArea(), program.theme().textColor(), background) > 100);
        QCOMPARE(buttonCentre(), centre);

        clickOn(item(QStringLiteral("recordButton")));
        QTRY_VERIFY(wordsShown("0:00"));
        clickOn(item(QStringLiteral("recordButton")));
        QTRY_COMPARE(service.waiting(), 1);
        service.fail(QStringLiteral("This space has been paused by the author."), Cause::Paused);
        QTRY_VERIFY(wordsShown("The Space has been paused by its owner; choose another service "
                               "in Settings."));
        QVERIFY(shownWithInk("failure") > 100);
        QCOMPARE(buttonCentre(), centre);
        QCOMPARE(screenState()->visibleState(), "idle");
    }

    // Tab goes from the record button to the replay button and then to the translated text;
    // Space and Enter on it play the translation again, as a click does.
    void replayByKeyAndClick() {
        clickOn(item(QStringLiteral("recordButton")));
        clickOn(item(QStringLiteral("recordButton")));
        QTRY_COMPARE(service.waiting(), 1);
        service.answer(speech, QStringLiteral("Hola."));
        QTRY_VERIFY(resultShown());

        QQuickItem* button = item(QStringLiteral("recordButton"));
        QQuickItem* text = item(QStringLiteral("translatedText"));
        QQuickItem* replay = item(QStringLiteral("replayButton"));
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(replay);
        QVERIFY(access);
        QCOMPARE(access->text(QAccessible::Name), "Play the translation again");
        QCOMPARE(access->role(), QAccessible::Button);
        QQuickItem* first = button->nextItemInFocusChain(true);
        QVERIFY(first);
        // The record button's own focus target, then replay, then the text.
        QQuickItem* next = first;
        while (next && next != text && next != replay)
            next = next->nextItemInFocusChain(true);
        QCOMPARE(next, replay);
        QCOMPARE(replay->nextItemInFocusChain(true), text);

        replay->forceActiveFocus(Qt::TabFocusReason);
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
            platform.clearLog();
            QTest::keyClick(window, key);
            QVERIFY(replayed());
        }
        platform.clearLog();
        clickOn(replay);
        QVERIFY(replayed());
    }

    // A result as long as a minute of speech is never cut off: the page grows and the frame
    // scrolls to its end. The replay button stays where a short result puts it, and what was
    // heard shows above the translation.
    void longResultScrollsAndReplayKeepsItsPlace() {
        const auto translate = [&](const QString& text, const QString& heard) {
            clickOn(item(QStringLiteral("recordButton")));
            QTRY_VERIFY(screenState()->recording());
            clickOn(item(QStringLiteral("recordButton")));
            QTRY_COMPARE(service.waiting(), 1);
            service.answer(speech, text, heard);
            QTRY_COMPARE(screenState()->translatedText(), text);
            QTRY_VERIFY(resultShown());
        };
        translate(QStringLiteral("Hola."), QStringLiteral("Hello."));
        const QPoint replayPlace = centreOf(item(QStringLiteral("replayButton")));
        const QQuickItem* heard = item(QStringLiteral("recognisedText"));
        QVERIFY(heard);
        QCOMPARE(heard->property("text").toString(), "Hello.");
        QVERIFY(heard->mapToScene({0, 0}).y() <
                item(QStringLiteral("translatedText"))->mapToScene({0, 0}).y());

        translate(QStringLiteral("Esta es una frase larga de la traducción. ").repeated(40),
                  QString());
        QCOMPARE(centreOf(item(QStringLiteral("replayButton"))), replayPlace);
        QVERIFY(!item(QStringLiteral("recognisedText")));

        QQuickItem* text = item(QStringLiteral("translatedText"));
        QVERIFY(text->mapToScene({0, text->height()}).y() > window->height());
        // Scrolled to the end with the wheel, the text's last line is inside the window.
        const QPointF over(200, 500);
        for (int turn = 0; turn < 20; ++turn) {
            QWheelEvent wheel(over, window->mapToGlobal(over), {}, {0, -120}, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(window, &wheel);
            QTest::qWait(20); // fixed: turns of the wheel come apart in time, as a hand makes them
        }
        QTRY_VERIFY(text->mapToScene({0, text->height()}).y() < window->height());
        keep(window, QStringLiteral("long-result"));
    }

    // Cancel in the line ends the translation; the button returns to idle and the line says
    // so, without bringing back an earlier result.
    void cancelByClickAndKey_data() {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("click") << false;
        QTest::newRow("key") << true;
    }

    void cancelByClickAndKey() {
        QFETCH(bool, byKey);
        const int cancels = service.cancels;
        // An earlier result, which the cancelled translation must not bring back.
        clickOn(item(QStringLiteral("recordButton")));
        clickOn(item(QStringLiteral("recordButton")));
        QTRY_COMPARE(service.waiting(), 1);
        service.answer(speech, QStringLiteral("Hola."));
        QTRY_VERIFY(resultShown());

        clickOn(item(QStringLiteral("recordButton")));
        clickOn(item(QStringLiteral("recordButton")));
        QTRY_COMPARE(service.waiting(), 1);
        service.setStage(TranslationService::Stage::Translating);
        QTRY_VERIFY(wordsShown("Translating…"));
        QQuickItem* cancel = item(QStringLiteral("cancelButton"));
        QVERIFY(cancel);
        if (byKey) {
            cancel->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(window, Qt::Key_Space);
        } else {
            clickOn(cancel);
        }
        QCOMPARE(service.cancels, cancels + 1);
        QTRY_COMPARE(screenState()->visibleState(), "idle");
        QTRY_VERIFY(wordsShown("Cancelled."));
        QVERIFY(!item(QStringLiteral("cancelButton")));
        QVERIFY(!item(QStringLiteral("replayButton")));
    }
};

int main(int argc, char* argv[]) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QGuiApplication app(argc, argv);
    StatusLineWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "status_line_window_test.moc"
