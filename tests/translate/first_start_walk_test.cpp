// A new user's first minutes, with real parts: a fresh settings folder, the program's main window
// under Xvfb, the default service (the app's own offline Space), flite speech through the test
// environment's virtual microphone and the default playback device's monitor. The pair shown is
// one the engine translates, the translation is heard and heard again on Replay, and what the
// engine heard is shown above it.
#include "background/first_frame.h"
#include "preferences/identity.h"
#include "preferences/preferences.h"
#include "src/program.h"
#include "tests/audio/sound_check.h"
#include "tests/support/sound_test_main.h"
#include "tests/support/window_checks.h"
#include "ui/theme/theme.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace soundcheck;
using namespace windowcheck;

namespace {

// Silence on a null sink's monitor is exactly 0; espeak-ng's speech measures around 0.05.
constexpr double heard = 0.005;
// The test environment's default playback device.
const QString speakers = QStringLiteral("zarnu_speakers");

} // namespace

class FirstStartWalkTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_speech;
    std::unique_ptr<Program> m_program;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;

    QQuickItem* item(const QString& name) {
        return findItem(m_window->contentItem(), name, Visibility::VisibleOnly);
    }
    QString text(const QString& name) {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    QString buttonState() {
        QQuickItem* button = item(QStringLiteral("recordButton"));
        return button ? button->property("colourName").toString() : QString();
    }
    void click(QQuickItem* target) {
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(target));
    }
    void bothThemes(const QString& name) {
        for (const QString theme : {"dark", "light"}) {
            m_program->preferences().updateTheme(theme);
            // The languages' line fades to the theme's quiet colour.
            const QColor quiet = Theme::color("dark", theme == QLatin1String("dark") ? 300 : 500);
            QTRY_COMPARE(
                item(QStringLiteral("languagePairText"))->property("color").value<QColor>(), quiet);
            keep(m_window, name + "-" + theme);
        }
        m_program->preferences().updateTheme(QStringLiteral("dark"));
    }

private slots:
    void initTestCase() {
#ifndef ZARNU_HAVE_OFFLINE_ENGINE
        QSKIP("The offline engine is not built here.");
#endif
        QVERIFY(m_dir.isValid());
        m_speech = speak(m_dir.path(), QStringLiteral("Where is the railway station?"));
        QVERIFY(QFile::exists(m_speech));
        // As main() does: the start-up work waits for the window's first frame.
        first_frame::await();
        m_program = std::make_unique<Program>();
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_window = m_program->openMainWindow(*m_engine);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_VERIFY(item(QStringLiteral("recordButton")));
    }

    void cleanupTestCase() {
        m_engine.reset();
        m_program.reset();
    }

    // The header names a pair the engine translates, and a press on it opens the settings.
    void theFirstPairIsATranslation() {
        QCOMPARE(m_program->preferences().service(), QStringLiteral("local"));
        QTRY_COMPARE(text(QStringLiteral("languagePairText")), "English → Spanish");
        bothThemes(QStringLiteral("first-start"));
        click(item(QStringLiteral("languagePair")));
        QTRY_VERIFY(item(QStringLiteral("ToLanguagePicker")));
        QCOMPARE(item(QStringLiteral("ToLanguagePicker"))->property("shownText").toString(),
                 "Spanish");
        click(item(QStringLiteral("backLink")));
        QTRY_VERIFY(item(QStringLiteral("recordButton")));
    }

    // Speech goes in, Spanish comes out on the default device, Replay plays it again (twice),
    // and the English the engine heard is shown above the translation.
    void speechIsTranslatedHeardAndHeardAgain() {
        QQuickItem* button = item(QStringLiteral("recordButton"));
        QVERIFY(button);
        click(button);
        QTRY_COMPARE_WITH_TIMEOUT(buttonState(), "recording", 5000);
        QVERIFY(feedMicrophone(m_speech));
        {
            MonitorTap tap(speakers);
            QElapsedTimer elapsed;
            elapsed.start();
            click(button);
            QTRY_COMPARE_WITH_TIMEOUT(buttonState(), "loading", 5000);
            QTRY_COMPARE_WITH_TIMEOUT(buttonState(), "primary", 90000);
            // The speech lasts about 2 s; the player starts it within a moment of the result.
            const double level = rms(tap.stop(elapsed.elapsed() / 1000.0 + 4.0));
            QVERIFY2(level > heard, qPrintable(QString::number(level)));
        }
        QTRY_VERIFY(item(QStringLiteral("replayButton")));
        const QString translation = text(QStringLiteral("translatedText"));
        QVERIFY2(translation.startsWith(QStringLiteral("Dónde")), qPrintable(translation));
        const QString recognised = text(QStringLiteral("recognisedText"));
        QVERIFY2(recognised.contains(QStringLiteral("where is the railway"), Qt::CaseInsensitive),
                 qPrintable(recognised));
        bothThemes(QStringLiteral("first-translation"));

        for (int round = 1; round <= 2; ++round) {
            // Fixed: the player tells no end, but the last playing, about 2 s of speech, has ended
            // by now, so only the replay can be heard.
            QTest::qWait(1500);
            MonitorTap tap(speakers);
            click(item(QStringLiteral("replayButton")));
            const double level = rms(tap.stop(3.0));
            QVERIFY2(level > heard,
                     qPrintable(QStringLiteral("replay %1: %2").arg(round).arg(level)));
        }
    }

    // Nothing of the first start's pair was stored: the user has chosen nothing yet.
    void nothingWasStored() {
        const QSettings stored(QSettings::NativeFormat, QSettings::UserScope, identity::identifier,
                               QStringLiteral("preferences"));
        QVERIFY(stored.contains(QStringLiteral("theme")));
        QVERIFY2(!stored.contains(QStringLiteral("fromlang")), qPrintable(stored.fileName()));
        QVERIFY(!stored.contains(QStringLiteral("tolang")));
    }
};

int main(int argc, char* argv[]) {
    return runWithOwnSettings<FirstStartWalkTest>(argc, argv);
}

#include "first_start_walk_test.moc"
