// The program's main job with real parts: the app's own main window under Xvfb, the test
// environment's PulseAudio server (the virtual microphone fed with flite speech, two null sinks
// as playback devices) and Spaces on loopback: the app's own offline Space ("On this computer"),
// and a local Space (`zarnu-space --engine echo`, which answers with the recording itself) chosen
// as "Other Space…" and seen through a relay that keeps what was uploaded.
#include "audio_format/ogg_opus.h"
#include "background/first_frame.h"
#include "preferences/preferences.h"
#include "service/service_settings.h"
#include "service/translation_service.h"
#include "src/program.h"
#include "tests/audio/sound_check.h"
#include "tests/space/space_process.h"
#include "tests/space/space_relay.h"
#include "tests/support/log_capture.h"
#include "tests/support/sound_test_main.h"
#include "tests/support/window_checks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace soundcheck;
using namespace windowcheck;

namespace {

// Silence on a null sink's monitor is exactly 0; flite speech measures around 0.05.
constexpr double heard = 0.005;
const QString speakers = QStringLiteral("zarnu_speakers");
const QString headphones = QStringLiteral("zarnu_headphones");

} // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_speech;
    std::unique_ptr<SpaceProcess> m_space;
    std::unique_ptr<SpaceRelay> m_uploads;
    std::unique_ptr<Program> m_program;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;

    // Opens the program's main window; true once it shows the record screen, idle.
    bool openWindow() {
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_window = m_program->openMainWindow(*m_engine);
        return QTest::qWaitForWindowExposed(m_window) &&
               QTest::qWaitFor([&] { return item(QStringLiteral("recordButton")) != nullptr; }) &&
               buttonState() == QLatin1String("primary") && !item(QStringLiteral("playerSlot"));
    }
    QQuickItem* item(const QString& name) {
        return findItem(m_window->contentItem(), name, Visibility::VisibleOnly);
    }
    QString buttonState() {
        QQuickItem* button = item(QStringLiteral("recordButton"));
        return button ? button->property("colourName").toString() : QString();
    }
    void click(QQuickItem* target) {
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(target));
    }
    void screenshot(const QString& name) {
        QDir().mkpath(QStringLiteral("screenshots"));
        m_window->grabWindow().save(QStringLiteral("screenshots/%1.png").arg(name));
    }

    // Press, speak into the microphone, press again; then listen to both playback devices until
    // the answer has had time to play. Returns the level heard on each (speakers, headphones).
    std::pair<double, double> translateSpeech(const QString& round) {
        QQuickItem* button = item(QStringLiteral("recordButton"));
        if (!button)
            return {-1, -1};
        click(button);
        if (!QTest::qWaitFor([&] { return buttonState() == QLatin1String("recording"); }, 5000))
            return {-2, -2};
        screenshot(round + "-recording");
        if (!feedMicrophone(m_speech))
            return {-3, -3};
        MonitorTap speakerTap(speakers);
        MonitorTap headphoneTap(headphones);
        QElapsedTimer elapsed;
        elapsed.start();
        click(button);
        if (!QTest::qWaitFor([&] { return buttonState() == QLatin1String("loading"); }, 5000))
            return {-4, -4};
        screenshot(round + "-loading");
        if (!QTest::qWaitFor([&] { return buttonState() == QLatin1String("primary"); }, 60000))
            return {-5, -5};
        // The speech lasts about 2 s; the player starts it within a moment of the result.
        const double seconds = elapsed.elapsed() / 1000.0 + 4.0;
        return {rms(speakerTap.stop(seconds)), rms(headphoneTap.stop(seconds))};
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_speech = speak(m_dir.path(), QStringLiteral("Where is the railway station?"));
        QVERIFY(QFile::exists(m_speech));

        m_space = std::make_unique<SpaceProcess>(QStringList{"--engine", "echo"});
        QVERIFY(m_space->isRunning());
        m_uploads = std::make_unique<SpaceRelay>(m_space->port());
        QVERIFY(m_uploads->isListening());
        // As main() does: what waits for the first frame (learning the languages of the chosen
        // service) waits, so the service is never asked before the Other Space is chosen.
        first_frame::await();
        m_program = std::make_unique<Program>();
        QCOMPARE(m_program->serviceSettings().chooseOtherSpace(m_uploads->address()), QString());

        // The translation goes to the second playback device.
        m_program->preferences().updateOutputDevice(headphones);

        QVERIFY(openWindow());
        // The first routing pass keeps the stored choice: it has run once it has listed the
        // devices.
        QTRY_VERIFY(!m_program->preferences().devices().isEmpty());
        QCOMPARE(m_program->preferences().outputDevice(), headphones);
    }

    // "On this computer": the app starts its own offline Space, which hears English and speaks
    // Spanish.
    void translatesOnThisComputer() {
#ifndef ZARNU_HAVE_OFFLINE_ENGINE
        QSKIP("The offline engine is not built here.");
#endif
        m_program->preferences().updateService(ServiceSettings::local);
        m_program->preferences().updateToLanguage(QStringLiteral("Spanish"));
        const auto [onSpeakers, onHeadphones] = translateSpeech(QStringLiteral("local"));
        const QByteArray levels =
            QStringLiteral("speakers %1, headphones %2").arg(onSpeakers).arg(onHeadphones).toUtf8();
        QVERIFY2(onHeadphones > heard, levels.constData());
        QVERIFY2(onSpeakers < heard, levels.constData());
        const QString text = m_program->service().text();
        // The recogniser does not catch every word; the question comes out in Spanish.
        QVERIFY2(text.startsWith(QStringLiteral("Dónde")), qPrintable(text));
        QCOMPARE(m_program->service().stage(), TranslationService::Stage::Done);
        m_program->preferences().updateService(ServiceSettings::other);
    }

    void cleanupTestCase() {
        m_engine.reset();
        m_program.reset();
        m_uploads.reset();
        m_space.reset();
    }

    void translatedSpeechPlaysOnTheChosenDevice() {
        const auto [onSpeakers, onHeadphones] = translateSpeech(QStringLiteral("headphones"));
        screenshot(QStringLiteral("headphones-done"));
        const QByteArray levels =
            QStringLiteral("speakers %1, headphones %2").arg(onSpeakers).arg(onHeadphones).toUtf8();
        QVERIFY2(onHeadphones > heard, levels.constData());
        QVERIFY2(onSpeakers < heard, levels.constData());
        QVERIFY(item(QStringLiteral("playerSlot")));

        // The Space was sent the recording twice: Ogg Opus holding the speech, labelled and named
        // as such.
        const QList<QByteArray> files = m_uploads->uploadedFiles();
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[0], files[1]);
        QCOMPARE(m_uploads->uploadedTypes(), QList<QByteArray>(2, "audio/ogg"));
        QCOMPARE(m_uploads->uploadedNames(), QStringList(2, "recording.ogg"));
        const Pcm16 speech = oggopus::decode(files[0]);
        const double seconds = speech.seconds();
        QVERIFY2(seconds > 1.5 && seconds < 10.0, QByteArray::number(seconds).constData());
        QVERIFY2(rms(speech.samples) > heard, QByteArray::number(rms(speech.samples)).constData());
    }

    // A Space in the shape of the second SeamlessM4T Space ("/s2st" on a Gradio 5 server), chosen
    // as "Other Space…": the recording goes once, and the answer is heard on the chosen device.
    void translatesWithAnS2stSpace() {
        SpaceProcess space({"--engine", "echo", "--protocol", "sse_v3", "--api-prefix",
                            "/gradio_api", "--s2st-only"});
        QVERIFY(space.isRunning());
        SpaceRelay relay(space.port());
        QCOMPARE(m_program->serviceSettings().chooseOtherSpace(relay.address()), QString());
        const auto [onSpeakers, onHeadphones] = translateSpeech(QStringLiteral("s2st"));
        const QByteArray levels =
            QStringLiteral("speakers %1, headphones %2").arg(onSpeakers).arg(onHeadphones).toUtf8();
        QVERIFY2(onHeadphones > heard, levels.constData());
        QVERIFY2(onSpeakers < heard, levels.constData());
        QCOMPARE(relay.uploadedFiles().size(), 1);
        QCOMPARE(relay.count("POST /gradio_api/queue/join"), 1);
        QCOMPARE(m_program->serviceSettings().chooseOtherSpace(m_uploads->address()), QString());
    }

    // The next start, with the chosen device unplugged (and the light theme): the first
    // translation's new player warns and plays on the default device.
    void missingOutputDeviceFallsBackToTheDefault() {
        m_engine.reset();
        m_program->preferences().updateOutputDevice(QStringLiteral("zarnu_unplugged"));
        m_program->preferences().updateTheme(QStringLiteral("light"));
        QVERIFY(openWindow());
        LogCapture console;
        const auto [onSpeakers, onHeadphones] = translateSpeech(QStringLiteral("missing"));
        const QByteArray levels =
            QStringLiteral("speakers %1, headphones %2").arg(onSpeakers).arg(onHeadphones).toUtf8();
        QVERIFY2(onSpeakers > heard, levels.constData());
        QVERIFY2(onHeadphones < heard, levels.constData());
        const QStringList warnings =
            console.lines().filter(QStringLiteral("warning: Error setting output device: "));
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains("zarnu_unplugged"), qPrintable(warnings.first()));
        QCOMPARE(console.lines().filter(QStringLiteral("error:")), QStringList());
    }
};

int main(int argc, char* argv[]) {
    return runWithOwnSettings<EndToEndTest>(argc, argv);
}

#include "end_to_end_test.moc"
