// The status line with real parts: the program's main window under Xvfb, the test environment's
// PulseAudio microphone fed with flite speech, and the local Space with its offline engine and a
// queue of one job, chosen as "Other Space…". A language the engine does not offer is named in
// the line; a translation cancelled from the line leaves the Space's queue free for the next.
#include "background/first_frame.h"
#include "preferences/preferences.h"
#include "service/service_settings.h"
#include "service/translation_service.h"
#include "src/program.h"
#include "tests/audio/sound_check.h"
#include "tests/space/space_process.h"
#include "tests/support/sound_test_main.h"
#include "tests/support/window_checks.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace soundcheck;
using namespace windowcheck;

namespace {

// Translates English into Spanish, leaving the translation or the failure's words.
QCoro::Task<void> translateInto(TranslationService* service, gradio::FileValue recording,
                                std::optional<Translation>* translation, QString* failure) {
    try {
        *translation = co_await service->translate(recording, "English", "Spanish");
    } catch (const std::exception& error) {
        *failure = QString::fromUtf8(error.what());
    }
}

} // namespace

class StatusLineEndToEndTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_speech;
    std::unique_ptr<SpaceProcess> m_space;
    std::unique_ptr<Program> m_program;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;

    QQuickItem* item(const QString& name) {
        return findItem(m_window->contentItem(), name, Visibility::VisibleOnly);
    }
    QString buttonState() {
        QQuickItem* button = item(QStringLiteral("recordButton"));
        return button ? button->property("colourName").toString() : QString();
    }
    QString statusWords() {
        QQuickItem* words = item(QStringLiteral("statusText"));
        return words ? words->property("text").toString() : QString();
    }
    void click(QQuickItem* target) {
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(target));
    }
    // Press, speak into the microphone, press again; true once the request is on its way (or,
    // when the service turns it away at once, already over).
    bool recordSpeech() {
        QQuickItem* button = item(QStringLiteral("recordButton"));
        if (!button)
            return false;
        click(button);
        if (!QTest::qWaitFor([&] { return buttonState() == QLatin1String("recording"); }, 5000))
            return false;
        if (!feedMicrophone(m_speech))
            return false;
        // A request the service turns away at once may be over before "loading" is seen.
        QSignalSpy started(&m_program->service(), &TranslationService::progressChanged);
        click(button);
        return QTest::qWaitFor(
            [&] { return buttonState() == QLatin1String("loading") || !started.isEmpty(); }, 5000);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_speech = speak(m_dir.path(), QStringLiteral("Where is the railway station?"));
        QVERIFY(QFile::exists(m_speech));
#ifndef ZARNU_HAVE_OFFLINE_ENGINE
        QSKIP("The offline engine is not built here.");
#endif
        m_space =
            std::make_unique<SpaceProcess>(QStringList{"--engine", "offline", "--queue-size", "1"});
        QVERIFY(m_space->isRunning());
        // As main() does: what waits for the first frame (learning the languages of the chosen
        // service) waits, so the service is never asked before the Other Space is chosen.
        first_frame::await();
        m_program = std::make_unique<Program>();
        QCOMPARE(m_program->serviceSettings().chooseOtherSpace(m_space->base()), QString());
        m_program->preferences().updateFromLanguage(QStringLiteral("English"));
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_window = m_program->openMainWindow(*m_engine);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_VERIFY(item(QStringLiteral("recordButton")));
    }

    void cleanupTestCase() {
        m_engine.reset();
        m_program.reset();
        m_space.reset();
    }

    void unsupportedLanguagePairIsNamed() {
        m_program->preferences().updateToLanguage(QStringLiteral("German"));
        QVERIFY(recordSpeech());
        QTRY_COMPARE_WITH_TIMEOUT(buttonState(), "primary", 60000);
        QTRY_COMPARE(statusWords(),
                     "This service does not translate English into German; choose other "
                     "languages or another service in Settings.");
        keep(m_window, QStringLiteral("unsupported-pair"));
    }

    void cancelledJobLeavesTheQueueEmpty_data() {
        QTest::addColumn<QString>("protocol");
        QTest::newRow("WebSocket queue") << QStringLiteral("ws");
        QTest::newRow("event stream") << QStringLiteral("sse_v3");
    }

    // Cancelled while the Space works on it: the button is idle at once, and the Space, whose
    // queue holds one job, takes the next translation straight away.
    void cancelledJobLeavesTheQueueEmpty() {
        QFETCH(QString, protocol);
        SpaceProcess space({"--engine", "offline", "--queue-size", "1", "--protocol", protocol});
        QVERIFY(space.isRunning());
        QCOMPARE(m_program->serviceSettings().chooseOtherSpace(space.base()), QString());
        m_program->preferences().updateToLanguage(QStringLiteral("Spanish"));
        QVERIFY(recordSpeech());
        TranslationService* service = &m_program->service();
        QTRY_COMPARE_WITH_TIMEOUT(service->stage(), TranslationService::Stage::Translating, 30000);
        QQuickItem* cancel = item(QStringLiteral("cancelButton"));
        QVERIFY(cancel);
        click(cancel);
        QTRY_COMPARE(buttonState(), "primary");
        QCOMPARE(service->stage(), TranslationService::Stage::Cancelled);

        // The next one goes in at once: a queue still holding the cancelled job would be full.
        QFile wav(m_speech);
        QVERIFY(wav.open(QIODevice::ReadOnly));
        const gradio::FileValue recording{wav.readAll(), QStringLiteral("audio/wav"), {}};
        std::optional<Translation> translation;
        QString failure;
        translateInto(service, recording, &translation, &failure);
        QTRY_VERIFY_WITH_TIMEOUT(translation || !failure.isEmpty(), 60000);
        QVERIFY2(translation, qPrintable(failure));
        QVERIFY2(translation->text.contains(QStringLiteral("estación"), Qt::CaseInsensitive),
                 qPrintable(translation->text));
    }
};

int main(int argc, char* argv[]) {
    return runWithOwnSettings<StatusLineEndToEndTest>(argc, argv);
}

#include "status_line_end_to_end_test.moc"
