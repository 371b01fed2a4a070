// What the record screen's status line says, over a scripted audio platform and a scripted
// translation service: the recording's time and its automatic stop, every stage of a
// translation, every reason a translation fails (in the words for a hosted Space and for the
// translator on this computer, never the transport's), cancel at each stage, and replay.
#include "preferences/preferences.h"
#include "service/local_space.h"
#include "tests/audio/scripted_audio_platform.h"
#include "tests/routing/memory_storage.h"
#include "tests/support/log_capture.h"
#include "tests/translate/scripted_service.h"
#include "ui/translate/record_screen_state.h"
#include "ui/translate/status_text.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// The location given with each scripted answer in this test; no expected text contains it.
const QString first = QStringLiteral("http://127.0.0.1:7860/file=/tmp/first.wav");

// A name missing from the table gives the Cause with value zero and no error, so a cause must be
// listed here before a script can name it.
Cause causeNamed(const QString& name) {
    static const QHash<QString, Cause> causes{{"NoSpeechTranslation", Cause::NoSpeechTranslation},
                                              {"Unreachable", Cause::Unreachable},
                                              {"Paused", Cause::Paused},
                                              {"Broken", Cause::Broken},
                                              {"QueueFull", Cause::QueueFull},
                                              {"Unsupported", Cause::Unsupported},
                                              {"WakeTimeout", Cause::WakeTimeout},
                                              {"Server", Cause::Server},
                                              {"ConnectionLost", Cause::ConnectionLost},
                                              {"Unusable", Cause::Unusable},
                                              {"EngineStopped", Cause::EngineStopped},
                                              {"EngineFailed", Cause::EngineFailed}};
    return causes.value(name);
}

} // namespace

// Most tests drive the screen with press() and cancel() and play the service's part through
// `service`, often as scripts that perform() reads word by word. Qt Test calls init() and
// cleanup() around each test and each data row, so no row sees another's counters, log or texts.
class StatusLineTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedAudioPlatform> platform;
    // The screen is built from references to the platform, these preferences and the service, so
    // all three must outlive it.
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<ScriptedService> service;
    std::unique_ptr<RecordScreenState> screen;
    // Its lines are counted by statusThroughATranslation() to tell failures, which are logged,
    // from cancels, which are not.
    std::unique_ptr<LogCapture> console;
    // Every text the line showed, in order, each once in a row.
    QStringList shown;

    // The list starts with the text of this moment, so where the call stands decides the first
    // entry: "" before a press, "Connecting…" after recordAndSend(). Only neighbouring duplicates
    // are dropped, so a text can come back later in the list, as "" does in the one-minute test.
    void watchStatus() {
        shown = QStringList{screen->statusText()};
        connect(screen.get(), &RecordScreenState::statusChanged, this, [this] {
            if (shown.isEmpty() || shown.last() != screen->statusText())
                shown.append(screen->statusText());
        });
    }
    // Records and stops; true once the request has reached the service.
    bool recordAndSend() {
        // The first press starts the recording and has to take effect at once, as the check below
        // does not wait. The second press ends it.
        screen->press();
        if (!screen->recording())
            return false;
        screen->press();
        // The request goes out in later turns of the event loop, hence the wait. The count must be
        // exactly one: an earlier request left unanswered would make this return false.
        return QTest::qWaitFor([&] { return service->waiting() == 1; });
    }
    // One step of a script: what the service reports or what the user does.
    void perform(const QString& step) {
        // The first word picks the step and the others are its arguments: "queue 3 7 20" calls
        // setQueue(3, 7, 20.0), and "fail Paused This space…" takes words[1] as the cause and
        // everything from words[2] on as the message. An unknown step marks the test as failed but
        // returns only from perform(), so the caller goes on.
        const QStringList words = step.split(' ');
        const QString what = words.first();
        // Joining with the same single space restores a text of several words unchanged. A step of
        // one word leaves this empty, which is how "answer" gives a translation without text and
        // "building" a record without a detail.
        const QString rest = words.mid(1).join(' ');
        if (what == "sleeping" || what == "building")
            service->connectionRecord(
                {{"status", what}, {"message", "Space is " + what}, {"detail", rest}});
        else if (what == "queue")
            service->setQueue(words[1].toInt(), words[2].toInt(), words[3].toDouble());
        else if (what == "translating")
            service->setStage(TranslationService::Stage::Translating);
        else if (what == "answer")
            service->answer(first, rest);
        else if (what == "fail")
            service->fail(words.mid(2).join(' '), causeNamed(words[1]));
        else if (what == "cancel")
            screen->cancel();
        else
            QFAIL(qPrintable("unknown step " + step));
    }

private slots:
    void init() {
        platform = std::make_unique<ScriptedAudioPlatform>();
        preferences = std::make_unique<Preferences>(std::make_unique<MemoryStorage>());
        // This pair is what the sentence for an unsupported pair must name; the expected texts
        // below spell it out, so a change here has to be made there too.
        preferences->updateFromLanguage("English");
        preferences->updateToLanguage("Klingon");
        service = std::make_unique<ScriptedService>();
        // Needs the other three to exist already, and keeps to the order that cleanup() undoes.
        screen = std::make_unique<RecordScreenState>(*platform, *preferences, *service);
        // The clock does not tick unless a test makes its seconds short.
        screen->setSecondLength(1h);
        console = std::make_unique<LogCapture>();
    }

    // Takes things down in the reverse of their dependence: the screen first, then its queued
    // work, and only then the service, preferences and platform it was given. Dropping one of
    // those earlier would leave the screen or its deferred work with a dangling reference.
    void cleanup() {
        screen.reset();
        // One turn of the event loop: what the dropped screen left queued, such as deferred
        // deletions, runs while what it used still exists.
        QTest::qWait(0);
        console.reset();
        service.reset();
        preferences.reset();
        platform.reset();
    }

    // Checks the wording functions alone, without pressing anything on the screen. In the queue
    // cases at the end, 19.6 s rounds to "about 20 s", 0.2 s is raised to 1 s instead of showing
    // zero, 95 s turns into "about 2 min", and a negative time is left out.
    void wordsForEachSituation() {
        using statustext::clock;
        using statustext::ordinal;
        using statustext::queue;
        // Seconds have two digits and minutes as many as they need: 61 gives "1:01" and 600 gives
        // "10:00".
        QCOMPARE(QStringList({clock(0), clock(7), clock(59), clock(60), clock(61), clock(600)}),
                 QStringList({"0:00", "0:07", "0:59", "1:00", "1:01", "10:00"}));
        // The two sides of the boundary: 54 is the last second shown as a time, and from 55 the
        // warning takes its place.
        QCOMPARE(QStringList({statustext::recording(54), statustext::recording(55)}),
                 QStringList({"0:54", "Recording stops at 1:00"}));
        // The numbers ending in 11, 12 and 13 take "th" even above a hundred, while 21, 101 and
        // 122 go by their last digit; a rule looking at the last digit alone would give "11st" and
        // "112nd".
        QStringList ordinals;
        for (int n : {1, 2, 3, 4, 10, 11, 12, 13, 14, 21, 22, 23, 101, 111, 112, 113, 122})
            ordinals.append(ordinal(n));
        QCOMPARE(ordinals.join(' '),
                 "1st 2nd 3rd 4th 10th 11th 12th 13th 14th 21st 22nd 23rd 101st 111th 112th 113th "
                 "122nd");
        // What the Space did not say is left out; a place beyond the size is not "of" it.
        QCOMPARE(QStringList({queue(3, 7, 20), queue(3, 7, 19.6), queue(1, 1, 0.2), queue(2, 0, 5),
                              queue(2, 5, -1), queue(4, 3, 95), queue(0, 0, -1)}),
                 QStringList({"In line: 3rd of 7, about 20 s", "In line: 3rd of 7, about 20 s",
                              "In line: 1st of 1, about 1 s", "In line: 2nd, about 5 s",
                              "In line: 2nd of 5", "In line: 4th, about 2 min", "In line…"}));
    }

    // The time while recording, the warning from 55 s, and at 60 s the recording stops by itself
    // and is sent.
    void recordingStopsAndSendsAtOneMinute() {
        // Watching begins before the press, so the list opens with the empty text of the idle
        // screen.
        watchStatus();
        // Sixty seconds of 2 ms pass in roughly 120 ms. It has to come before the press, because
        // init() left a second lasting an hour and the clock would not move.
        screen->setSecondLength(2ms);
        screen->press();
        // Nobody presses a second time, so loading can only follow from the automatic stop.
        QTRY_VERIFY_WITH_TIMEOUT(screen->loading(), 10000);
        // Between the stop and the recorder's stop notice the screen is idle, as the button is.
        QStringList expected{""};
        // Gives 55 entries, "0:00" to "0:54". Seconds 55 to 59 all show the same warning, so
        // watchStatus() keeps it once.
        for (int second = 0; second < 55; ++second)
            expected.append(statustext::clock(second));
        expected << "Recording stops at 1:00"
                 << ""
                 << "Connecting…";
        QCOMPARE(shown, expected);
        QCOMPARE(service->waiting(), 1);
        QVERIFY(platform->log().contains("recorder stopped"));
        // The request is answered so that the translation ends and the screen is idle before
        // cleanup() drops it.
        service->answer(first);
        QTRY_COMPARE(screen->visibleState(), "idle");
    }

    // After the recording has been sent: what the line shows, in order, as the service reports.
    void statusThroughATranslation_data() {
        // Each row is a script for perform(), followed by what must be true at its end. The texts
        // start with "Connecting…" because watching begins only once the request is out.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("translated");
        QTest::addColumn<int>("cancels");
        // How many "Error occurred" lines the log must hold: one for a failure, none for a success
        // or a cancel.
        QTest::addColumn<int>("logged");
        const QString connecting = QStringLiteral("Connecting…");
        const QString translating = QStringLiteral("Translating…");
        const QString waking = QStringLiteral("Waking the Space up (it was asleep)…");

        // The comma and the space in the answer check that the text passes through the script
        // whole.
        QTest::newRow("translated with text")
            << QStringList{"translating", "answer Hola, mundo."}
            << QStringList{connecting, translating, ""} << "Hola, mundo." << 0 << 0;
        QTest::newRow("translated without text")
            << QStringList{"answer"} << QStringList{connecting, ""} << "" << 0 << 0;
        // The stages follow one another as for a Space that was asleep. The detail SLEEPING is not
        // shown, while APP_STARTING appears in lower case with a space for the underscore. The
        // second queue report replaces the first, and its 2.4 s rounds down to 2.
        QTest::newRow("asleep, starting, in line")
            << QStringList{"sleeping SLEEPING", "building APP_STARTING", "queue 3 7 20",
                           "queue 1 7 2.4",     "translating",           "answer Hola."}
            << QStringList{connecting,
                           waking,
                           "The Space is starting… (app starting)",
                           "In line: 3rd of 7, about 20 s",
                           "In line: 1st of 7, about 2 s",
                           translating,
                           ""}
            << "Hola." << 0 << 0;
        // Without a detail the brackets go too, instead of standing empty.
        QTest::newRow("building without a stage")
            << QStringList{"building", "answer"}
            << QStringList{connecting, "The Space is starting…", ""} << "" << 0 << 0;

        // After a cancel this text stays on the line, where a success leaves it empty. Each of
        // these rows expects one cancel to reach the service and nothing in the error log.
        const QString cancelled = QStringLiteral("Cancelled.");
        QTest::newRow("cancel while connecting")
            << QStringList{"cancel"} << QStringList{connecting, cancelled} << "" << 1 << 0;
        QTest::newRow("cancel while waking")
            << QStringList{"sleeping SLEEPING", "cancel"}
            << QStringList{connecting, waking, cancelled} << "" << 1 << 0;
        QTest::newRow("cancel in line")
            << QStringList{"queue 2 2 8", "cancel"}
            << QStringList{connecting, "In line: 2nd of 2, about 8 s", cancelled} << "" << 1 << 0;
        QTest::newRow("cancel while uploading")
            << QStringList{"translating", "cancel"}
            << QStringList{connecting, translating, cancelled} << "" << 1 << 0;

        // Every failure row has the same shape: the service is already translating when it fails,
        // no translated text is left, and one error is logged. Only the step and the final
        // sentence differ.
        const auto failure = [&](const char* name, const QString& step, const QString& sentence) {
            QTest::newRow(name) << QStringList{"translating", step}
                                << QStringList{connecting, translating, sentence} << "" << 0 << 1;
        };
        const QString elsewhere = QStringLiteral("choose another service in Settings.");
        failure("unreachable", "fail Unreachable Could not load this space.",
                "The Space could not be reached; check the network connection or " + elsewhere);
        failure("paused", "fail Paused This space has been paused by the author.",
                "The Space has been paused by its owner; " + elsewhere);
        failure("broken", "fail Broken This space is experiencing an issue.",
                "The Space is broken and cannot translate; " + elsewhere);
        failure("queue full", "fail QueueFull This application is too busy. Keep trying!",
                "The Space is too busy right now; try again in a moment.");
        // The message names only the target language; the sentence has both, as it takes them from
        // the preferences.
        failure("unsupported pair", "fail Unsupported This service does not translate into Klingon",
                "This service does not translate English into Klingon; choose other languages "
                "or another service in Settings.");
        // The limit of 5 minutes comes from the screen's own wording; the message does not mention
        // it.
        failure("did not wake", "fail WakeTimeout The Space did not wake up in time.",
                "The Space did not wake up within 5 minutes; try again later or " + elsewhere);
        // The one row of this table whose message is quoted, since it is the Space's own account
        // of what went wrong.
        failure("the Space's own error", "fail Server CUDA out of memory.",
                "The Space reported an error: CUDA out of memory.");
        failure("connection lost", "fail ConnectionLost Connection errored out.",
                "The connection to the Space was lost; press the button to try again.");
        failure("answer not usable", "fail Unusable The reply is not JSON: illegal value.",
                "The Space gave an answer Zarnu cannot use; press the button to try again or "
                "choose another service in Settings.");
        failure("no speech translation", "fail NoSpeechTranslation The API has no /s2st endpoint.",
                "This Space offers no speech-to-speech translation.");
    }

    void statusThroughATranslation() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, texts);
        QFETCH(QString, translated);
        QFETCH(int, cancels);
        QFETCH(int, logged);
        // Sending comes before watching, so the recording's times stay out of the list that is
        // compared.
        QVERIFY(recordAndSend());
        watchStatus();
        // The loop does not wait between steps, and the watcher reads the text when the signal
        // arrives, so each step has to signal its change before the next one replaces it.
        for (const QString& step : steps)
            perform(step);
        // The end of a translation may need further turns of the event loop; comparing at once
        // could miss the last text.
        QTRY_COMPARE(screen->visibleState(), "idle");
        QCOMPARE(shown, texts);
        QCOMPARE(screen->statusText(), texts.last());
        QCOMPARE(screen->translatedText(), translated);
        // The service is new for each row, so this counts only the cancels of this script.
        QCOMPARE(service->cancels, cancels);
        QCOMPARE(console->lines().filter("error: Error occurred: ").size(), logged);
        // However the translation ended, no locator may still be held on the platform.
        QCOMPARE(platform->heldLocators(), 0);

        // The next press clears what the line said and shows the new recording's time.
        screen->press();
        QCOMPARE(screen->statusText(), "0:00");
    }

    // The app's own translator is named as such: "Space" means nothing to someone who chose
    // "On this computer".
    void failureOnThisComputerNamesTheTranslator_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("sentence");
        // In lower case because it follows a semicolon. The first row spells the words out with a
        // capital, as there they begin a sentence.
        const QString retry = QStringLiteral("press the button to try again");
        QTest::newRow("engine stopped")
            << "fail EngineStopped The local Space ended during the job: Connection errored out."
            << "The translator on this computer stopped; it has been restarted. Press the button "
               "to try again.";
        // The engine's own output, quotation marks included, must not reach the line; the sentence
        // says only that it could not start.
        QTest::newRow("engine did not start")
            << "fail EngineFailed The translation engine on this computer could not start: "
               "zarnu-space: unknown or unavailable engine \"offline\""
            << "The translator on this computer could not start; " + retry +
                   " or choose another service in Settings.";
        // As for a hosted Space, the cause Server is the one here whose message is quoted.
        QTest::newRow("its own error")
            << "fail Server No input audio was given."
            << "The translator on this computer reported an error: No input audio was given.";
        QTest::newRow("connection lost")
            << "fail ConnectionLost Connection errored out."
            << "The connection to the translator on this computer was lost; " + retry + ".";
        // Unlike the hosted wording for the same cause, this one offers only another try and does
        // not point to Settings.
        QTest::newRow("answer not usable")
            << "fail Unusable The job ended without a result."
            << "The translator on this computer gave an answer Zarnu cannot use; " + retry + ".";
        // The hosted sentence advises checking the network connection; this one leaves that out.
        QTest::newRow("not reached")
            << "fail Unreachable Could not load this space."
            << "The translator on this computer could not be reached; " + retry + ".";
    }

    void failureOnThisComputerNamesTheTranslator() {
        QFETCH(QString, step);
        QFETCH(QString, sentence);
        LocalSpace local(QString(), {});
        // A target that carries a local Space is what turns the wording from "the Space" to "the
        // translator on this computer".
        service->setTarget({QString(), &local, QString()});
        QVERIFY(recordAndSend());
        perform("translating");
        perform(step);
        QTRY_COMPARE(screen->visibleState(), "idle");
        QCOMPARE(screen->statusText(), sentence);
        // The target holds the address of `local`, while the service lives on until cleanup(), so
        // it is cleared before `local` goes out of scope.
        service->setTarget({});
    }

    // Whatever the client or the network said, only the cause's own sentence reaches the line:
    // the detail is quoted only as the Space's own words. Every cause of the list, first to last.
    void transportTextNeverReachesTheLine_data() {
        // The cause is carried as a number so that the loop can step through the enumeration. The
        // range relies on the order of declaration: a cause placed before Cancelled or after
        // Refused would not be covered.
        QTest::addColumn<int>("cause");
        QTest::addColumn<bool>("onThisComputer");
        for (int cause = int(Cause::Cancelled); cause <= int(Cause::Refused); ++cause) {
            // Its sentence quotes the message by design, so the check below would fail for it.
            if (Cause(cause) == Cause::Server)
                continue;
            QTest::addRow("cause %d, hosted", cause) << cause << false;
            QTest::addRow("cause %d, on this computer", cause) << cause << true;
        }
    }

    void transportTextNeverReachesTheLine() {
        QFETCH(int, cause);
        QFETCH(bool, onThisComputer);
        // Samples of what a client or network reports: a dropped connection, an unknown host, a
        // bad address and an HTTP status.
        const QStringList reasons{"Connection errored out.", "Host foo not found",
                                  "Invalid URL: http://foo", "The upload failed with status 413"};
        for (const QString& reason : reasons) {
            // Calls the wording function directly, as no screen or service is needed to build a
            // sentence.
            const QString sentence = statustext::failure(Failure(Cause(cause), reason), "English",
                                                         "Klingon", onThisComputer);
            QVERIFY2(!sentence.contains(reason), qPrintable(sentence));
            // The order matters: an empty sentence already fails at endsWith(), so front(), which
            // needs at least one character, is not reached.
            QVERIFY2(sentence.endsWith('.') && sentence.front().isUpper(), qPrintable(sentence));
        }
    }

    void microphoneFailureSaysWhy_data() {
        // Chooses where the platform fails: true sets the error on the microphone, false on the
        // recorder.
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<Cause>("error");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("no microphone")
            << true << Cause::NoDevice
            << "No microphone was found; plug one in and press the button again.";
        QTest::newRow("refused")
            << true << Cause::DeviceRefused
            << "The microphone was refused to Zarnu; allow it in the system's privacy settings "
               "and press the button again.";
        // Here the detail is quoted in brackets; the two rows above get the same "Refused." and
        // leave it out, because their causes already say what to do.
        QTest::newRow("no recorder")
            << false << Cause::DeviceFailed
            << "The microphone could not record (Refused.); check it in the system's sound "
               "settings.";
    }

    void microphoneFailureSaysWhy() {
        QFETCH(bool, microphone);
        QFETCH(Cause, error);
        QFETCH(QString, sentence);
        (microphone ? platform->microphoneError : platform->recorderError) =
            Failure(error, QStringLiteral("Refused."));
        screen->press();
        QTRY_COMPARE(screen->statusText(), sentence);
        QCOMPARE(screen->visibleState(), "idle");
        // With both errors removed the next press must record, which shows that a failed attempt
        // leaves the screen usable and its message is cleared.
        platform->microphoneError.reset();
        platform->recorderError.reset();
        screen->press();
        QCOMPARE(screen->statusText(), "0:00");
    }

    // Replay plays the last translation again from its start on the same player; it does
    // nothing before the first translation or while recording.
    void replayPlaysTheLastTranslationAgain() {
        // No translation exists yet, so the call must not touch a player at all.
        screen->replay();
        QCOMPARE(platform->log().filter("player"), QStringList());
        QVERIFY(recordAndSend());
        service->answer(first, "Hola.");
        QTRY_COMPARE(screen->visibleState(), "idle");
        // Drops the lines from the playing that followed the answer, so that what remains comes
        // from replay() alone.
        platform->clearLog();
        screen->replay();
        // The number 1 shows that the existing player is used again, and the stop before the play
        // is what takes it back to the start.
        QCOMPARE(platform->log().filter("player"), QStringList({"player 1 stop", "player 1 play"}));
        platform->clearLog();
        // The log was cleared before this press, so the final check covers the press as well:
        // neither it nor the replay during the recording may add a player line.
        screen->press();
        screen->replay();
        QCOMPARE(platform->log().filter("player"), QStringList());
    }
};

// Qt Test finds the private slots through the class's meta-object. As the class is declared in a
// source file, the code moc generates for it has to be included at the end, after the class.
QTEST_MAIN(StatusLineTest)
#include "status_line_test.moc"
