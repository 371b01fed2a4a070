/*
 * Runs the Space with its offline engine as a separate process and sends it whole jobs over its
 * web interface. Nearly every test goes through translate(), which uploads a recording, runs one
 * job on the queue socket, fetches the resulting speech file and folds it all into an Outcome. One
 * server, started in initTestCase, is shared by the job tests; the warm-up test starts its own
 * with other arguments. Test speech comes from flite and is reshaped by sox, the Opus encoder or a
 * virtual microphone, with its files kept in one scratch folder. Recognition is judged by word
 * error rate or key words, since the exact wording may vary.
 */
#include "audio/qt_audio_platform.h"
#include "audio_format/ogg_opus.h"
#include "audio_format/wav.h"
#include "tests/audio/sound_check.h"
#include "tests/offline/word_errors.h"
#include "tests/space/audio_fixture.h"
#include "tests/space/process_usage.h"
#include "tests/space/space_process.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <unistd.h>

namespace {

// The defaults describe a failed job, so whatever translate() does not reach stays false or empty.
struct Outcome {
    bool success = false;
    QString error;
    QByteArray speech;  // the WAV file the first output names
    QString text;       // the second output
    QString recognised; // the third output: what the engine heard
};

// Root mean square level: a sine with a peak of 1000 gives about 707. An empty list gives 0 and so
// avoids dividing by zero.
double rms(const QList<qint16>& samples) {
    double energy = 0;
    for (qint16 s : samples)
        energy += double(s) * s;
    return samples.isEmpty() ? 0 : std::sqrt(energy / samples.size());
}

} // namespace

class OfflineSpaceTest : public QObject {
    Q_OBJECT

    QTemporaryDir scratch;
    // Set in initTestCase, which Qt runs before any other test or _data function. Being declared
    // after `scratch`, the server is stopped before the folder is removed.
    std::unique_ptr<SpaceProcess> space;

    // Runs a command that writes `file` in the scratch folder and returns the file's bytes.
    QByteArray make(const QString& program, const QStringList& arguments, const QString& file) {
        // `arguments` must already name the full path of the output, and `file` is the same name
        // relative to the scratch folder. Empty bytes stand for every kind of failure: no start, a
        // timeout, a non-zero exit code or a missing file.
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(30'000) || process.exitCode() != 0)
            return {};
        QFile out(scratch.filePath(file));
        return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
    }

    QByteArray flite(const QString& text, const QString& voice) {
        // The hash of the text keeps the files of different sentences apart, and the voice keeps
        // two readings of one sentence apart.
        const QString name = voice + QString::number(qHash(text)) + QStringLiteral(".wav");
        return make(QStringLiteral("flite"),
                    {QStringLiteral("-voice"), voice, QStringLiteral("-t"), text,
                     QStringLiteral("-o"), scratch.filePath(name)},
                    name);
    }

    // The same speech at another rate and channel count, as other recorders make it.
    QByteArray converted(const QByteArray& wav, int rate, int channels) {
        // Both file names are reused by each call. That does no harm, because the result is handed
        // back as bytes before the next call overwrites them.
        QFile in(scratch.filePath(QStringLiteral("in.wav")));
        if (!in.open(QIODevice::WriteOnly) || in.write(wav) != wav.size())
            return {};
        // Closing writes out what QFile still buffers, so that sox finds the complete file.
        in.close();
        // Repeatable: sox otherwise dithers with fresh noise on every run.
        return make(QStringLiteral("sox"),
                    {QStringLiteral("-R"), in.fileName(), QStringLiteral("-r"),
                     QString::number(rate), QStringLiteral("-c"), QString::number(channels),
                     QStringLiteral("-b"), QStringLiteral("16"),
                     scratch.filePath(QStringLiteral("converted.wav"))},
                    QStringLiteral("converted.wav"));
    }

    // The same speech as the app records it: Ogg Opus from 16 kHz mono.
    QByteArray opus(const QByteArray& wav) {
        // The encoder asks for the samples one by one through the lambda, and `speech` has to live
        // until it returns.
        const Pcm16 speech = toMono(wav::decode(wav), 16000);
        return makeOggOpus(int(speech.samples.size()), [&](int f) { return speech.samples[f]; });
    }

    // One "/run" job over the queue socket, as the app sends it.
    Outcome translate(const QByteArray& wav, const QString& source, const QString& target) {
        Outcome outcome;
        const HttpReply uploaded = space->upload({wav});
        if (uploaded.status != 200) {
            outcome.error = QStringLiteral("upload failed");
            return outcome;
        }
        // The upload answers with a list of paths on the server, and the first becomes the
        // recording in the job's inputs. Positions 5 and 6 hold the source and target languages;
        // the other inputs stay as runInputs sets them.
        QJsonArray inputs = runInputs(uploaded.json().array().first().toString());
        inputs[5] = source;
        inputs[6] = target;

        QueueClient queue(*space);
        QJsonObject message;
        // The first job of a pair may wait for its dictionaries: allow several quiet spells.
        for (int quiet = 0; quiet < 6 && message["msg"] != QLatin1String("process_completed");) {
            // An empty message means that nothing came for a while. `quiet` is never reset, so six
            // such spells in the whole job end the loop, even when other messages came between
            // them.
            message = queue.next();
            if (message.isEmpty())
                ++quiet;
            else if (message["msg"] == QLatin1String("send_hash"))
                queue.send({{"fn_index", 0}, {"session_hash", "offline"}});
            else if (message["msg"] == QLatin1String("send_data"))
                queue.send({{"fn_index", 0}, {"session_hash", "offline"}, {"data", inputs}});
        }
        // After giving up, the last message is empty, so the job counts as failed with an empty
        // error text.
        outcome.success = message["success"].toBool();
        const QJsonObject output = message["output"].toObject();
        outcome.error = output["error"].toString();
        const QJsonArray data = output["data"].toArray();
        // A failed job carries no three outputs, which leaves the speech and both texts empty.
        if (data.size() == 3) {
            // The first output names a file on the server and does not hold the sound itself, so a
            // second request fetches it. Any status but 200 leaves the speech empty.
            const HttpReply file =
                space->get(QStringLiteral("/file=") + data[0].toObject()["name"].toString());
            outcome.speech = file.status == 200 ? file.body : QByteArray();
            outcome.text = data[1].toString();
            outcome.recognised = data[2].toString();
        }
        return outcome;
    }

    // Requires more than 8000 samples, half a second at 16 kHz, and a level that a silent file
    // cannot reach. A failed check returns only from this helper, which is why callers make it
    // their last step.
    void verifySpeechWav(const QByteArray& file) {
        const Pcm16 wav = wav::decode(file);
        QCOMPARE(wav.channels, 1);
        QCOMPARE(wav.sampleRate, 16000);
        QVERIFY2(wav.samples.size() > 16000 / 2, qPrintable(QString::number(wav.samples.size())));
        QVERIFY2(rms(wav.samples) > 500, qPrintable(QString::number(rms(wav.samples))));
    }

private slots:
    void initTestCase() {
        // If a check fails here, Qt skips all the tests, as none could run without the folder or
        // the server.
        QVERIFY(scratch.isValid());
        space = std::make_unique<SpaceProcess>(QStringList{"--engine", "offline"});
        QVERIFY(space->isRunning());
    }

    void endsBadJobsWithTheirReason_data() {
        QTest::addColumn<QByteArray>("wav");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("error");

        // Good speech for the language rows, so that only the pair can be the reason for refusing.
        const QByteArray speech = flite(QStringLiteral("Good morning."), QStringLiteral("slt"));
        QTest::newRow("target without a path")
            << speech << "English"
            << "German"
            << "This Space cannot translate English to German: it speaks only Catalan, English, "
               "French, Italian, Portuguese and Spanish.";
        QTest::newRow("source other than English")
            << speech << "French"
            << "Spanish"
            << "This Space cannot translate French to Spanish: it understands English speech "
               "only.";
        // In a plain WAV file the 16 bytes of format fields start at byte 20, so a cut at 30
        // leaves 10 of them.
        QTest::newRow("WAV cut inside its header") << speech.left(30) << "English"
                                                   << "Spanish"
                                                   << "The WAV format chunk is too short.";
        QTest::newRow("not a WAV file") << QByteArray(4000, 'x') << "English"
                                        << "Spanish"
                                        << "The audio is neither a WAV nor an Ogg Opus file.";
        // 488,000 frames at 8000 Hz last 61 seconds, one over the limit. The recording is silent,
        // and silence alone would succeed with an empty result, so the length has to be judged
        // first.
        QTest::newRow("longer than a minute")
            << makeWav(8000, 1, 8000 * 61, [](int, int) { return qint16(0); }) << "English"
            << "Spanish"
            << "The recording is 61.0 s long; this Space takes at most 60 s of speech.";
    }

    void endsBadJobsWithTheirReason() {
        QFETCH(QByteArray, wav);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, error);
        const Outcome outcome = translate(wav, source, target);
        QVERIFY(!outcome.success);
        QCOMPARE(outcome.error, error);
        // A refused job must not take the server down with it, since later tests use the same one.
        QCOMPARE(space->get(QStringLiteral("/config")).status, 200);
    }

    void silenceGivesAnEmptyResult() {
        const Outcome outcome =
            translate(makeWav(16000, 1, 16000 * 3, [](int, int) { return qint16(0); }),
                      QStringLiteral("English"), QStringLiteral("Spanish"));
        // Silence is a valid job and not an error. Checking this first matters, because a failed
        // job would leave both texts empty as well.
        QVERIFY(outcome.success);
        QCOMPARE(outcome.text, QString());
        QCOMPARE(outcome.recognised, QString());
        const Pcm16 wav = wav::decode(outcome.speech);
        QCOMPARE(wav.sampleRate, 16000);
        QCOMPARE(wav.channels, 1);
        // The reply is still a proper WAV file with its rate and channel count, only without
        // samples.
        QCOMPARE(wav.samples.size(), 0);
    }

    void recognisesSpeechClosely_data() {
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QByteArray>("wav");
        for (const QString& sentence : {QStringLiteral("Where is the train station?"),
                                        QStringLiteral("I would like a cup of coffee, please.")}) {
            // Each sentence yields four rows that differ in rate, channels, container or voice, so
            // a failing row points to the step that handles that form.
            const QByteArray slt = flite(sentence, QStringLiteral("slt"));
            QTest::addRow("%s, 16 kHz mono", qPrintable(sentence)) << sentence << slt;
            QTest::addRow("%s, 8 kHz mono", qPrintable(sentence))
                << sentence << converted(slt, 8000, 1);
            QTest::addRow("%s, Ogg Opus", qPrintable(sentence)) << sentence << opus(slt);
            // Here "rms" is the name of a flite voice and has nothing to do with the function
            // above.
            QTest::addRow("%s, 44.1 kHz stereo", qPrintable(sentence))
                << sentence << converted(flite(sentence, QStringLiteral("rms")), 44100, 2);
        }
    }

    void recognisesSpeechClosely() {
        QFETCH(QString, sentence);
        QFETCH(QByteArray, wav);
        // Stops when flite, sox or the encoder gave nothing, so that a missing tool is not
        // mistaken for poor recognition.
        QVERIFY(!wav.isEmpty());
        // English to English gives back the recognised text, tidied into a sentence.
        const Outcome outcome =
            translate(wav, QStringLiteral("English"), QStringLiteral("English"));
        QVERIFY2(outcome.success, qPrintable(outcome.error));
        const double rate = wordErrorRate(sentence, outcome.text);
        qInfo("WER %.2f: \"%s\"", rate, qPrintable(outcome.text));
        // One wrong word in the five of "Where is the train station?" gives 0.20 and passes, while
        // two give 0.40 and fail. The eight words about coffee allow two errors, exactly 0.25.
        QVERIFY2(rate <= 0.25, qPrintable(outcome.text));
        // Taking the first character needs a text that is not empty. The rate check above ensures
        // that, as an empty text would miss every word and score 1.
        QVERIFY(outcome.text.front().isUpper());
        // The spoken sentence carries no marks, so the question mark or full stop has to come from
        // the tidying.
        QVERIFY(outcome.text.endsWith(sentence.back()));
        // English to English: what was heard is what is said back.
        QCOMPARE(outcome.recognised, outcome.text);
        verifySpeechWav(outcome.speech);
    }

    void recognisesSpeechRecordedByTheApp() {
        // flite speech into the virtual microphone, recorded as the app records it.
        const QString sentence = QStringLiteral("Where is the train station?");
        const QString speech = scratch.filePath(QStringLiteral("spoken.wav"));
        QFile file(speech);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(flite(sentence, QStringLiteral("slt")));
        // The file must be complete on disk before the virtual microphone plays it.
        file.close();
        QtAudioPlatform platform;
        // The first capture after the sound server starts can come back short.
        soundcheck::recordMicrophone(platform, speech);
        const QByteArray recording = soundcheck::recordMicrophone(platform, speech);
        // Confirms that the capture is Ogg Opus and holds sound before recognition is blamed for
        // anything.
        QVERIFY(!oggopus::decode(recording).samples.isEmpty());

        const Outcome outcome =
            translate(recording, QStringLiteral("English"), QStringLiteral("English"));
        QVERIFY2(outcome.success, qPrintable(outcome.error));
        const double rate = wordErrorRate(sentence, outcome.text);
        qInfo("WER %.2f: \"%s\"", rate, qPrintable(outcome.text));
        QVERIFY2(rate <= 0.25, qPrintable(outcome.text));
    }

    // The Spanish comes with the English the engine heard, so that a wrong translation can be
    // told from a wrong recognition.
    void translatesIntoSpanish_data() {
        QTest::addColumn<QByteArray>("wav");
        // Only key words are listed, in lower case, and each must appear somewhere in the
        // lower-cased text. The rest of the translation may vary, and "dónde" is found even behind
        // an opening question mark.
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("heard");
        QTest::newRow("train station")
            << flite(QStringLiteral("Where is the train station?"), QStringLiteral("slt"))
            << QStringList{"dónde", "tren"} << QStringList{"where", "train"};
        QTest::newRow("coffee") << flite(QStringLiteral("I would like a cup of coffee, please."),
                                         QStringLiteral("slt"))
                                << QStringList{"gustaría", "taza", "café"}
                                << QStringList{"would", "coffee"};
    }

    void translatesIntoSpanish() {
        QFETCH(QByteArray, wav);
        QFETCH(QStringList, words);
        QFETCH(QStringList, heard);
        const Outcome outcome =
            translate(wav, QStringLiteral("English"), QStringLiteral("Spanish"));
        QVERIFY2(outcome.success, qPrintable(outcome.error));
        for (const QString& word : words)
            QVERIFY2(outcome.text.toLower().contains(word), qPrintable(outcome.text));
        for (const QString& word : heard)
            QVERIFY2(outcome.recognised.toLower().contains(word), qPrintable(outcome.recognised));
        verifySpeechWav(outcome.speech);
    }

    void translatesWhatACutRecordingHolds() {
        // A recording whose end was lost (its data size says more than there is) still counts.
        const QByteArray whole =
            flite(QStringLiteral("Where is the train station? I would like a cup of coffee."),
                  QStringLiteral("slt"));
        // Keeps the first 45 % of the bytes, header included: enough to reach "train" but not
        // "coffee" near the end.
        const Outcome outcome = translate(whole.left(whole.size() * 45 / 100),
                                          QStringLiteral("English"), QStringLiteral("English"));
        QVERIFY2(outcome.success, qPrintable(outcome.error));
        QVERIFY2(outcome.text.contains(QStringLiteral("train")), qPrintable(outcome.text));
        // Shows that the cut really removed the second sentence, so the test did not pass on a
        // whole recording.
        QVERIFY2(!outcome.text.contains(QStringLiteral("coffee")), qPrintable(outcome.text));
    }

    // The chosen language's translator loads as the Space starts, ready for the first request;
    // the others wait for theirs, since each holds hundreds of megabytes.
    void loadsTheChosenTranslatorAhead_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QString>("notLoaded");
        QTest::newRow("Spanish by default") << QStringList{} << "eng-spa"
                                            << "cat-fra";
        // French is reached through Catalan, so its own mode is cat-fra. The row also checks that
        // choosing French keeps the default eng-spa from loading.
        QTest::newRow("French") << QStringList{"--warm-language", "French"} << "cat-fra"
                                << "eng-spa";
        // An unknown language must not keep the server from starting. The empty `loaded` skips the
        // wait, as there is no translator to wait for.
        QTest::newRow("a language it lacks")
            << QStringList{"--warm-language", "Klingon"} << QString() << "eng-spa";
    }

    void loadsTheChosenTranslatorAhead() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, loaded);
        QFETCH(QString, notLoaded);
        SpaceProcess warming(QStringList{"--engine", "offline"} + arguments);
        QVERIFY(warming.isRunning());
        // Looks only at processes below this server, so translators started by the shared server
        // do not count.
        const auto running = [&](const QString& mode) {
            return descendantCommandLines(warming.processId()).join(u'\n').contains(mode);
        };
        if (!loaded.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(running(loaded), 30000);
        // Comes after the wait, when the chosen translator is already running, so the others had
        // their chance to start as well.
        QVERIFY(!running(notLoaded));
        QCOMPARE(warming.get(QStringLiteral("/config")).status, 200);
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The lambda ends the life of the test object before _exit, which runs no destructors. Without
    // that scope the server would not be stopped nor the scratch folder removed.
    const int result = [&] {
        OfflineSpaceTest test;
        return QTest::qExec(&test, argc, argv);
    }();
    // Qt Multimedia 6.4 can crash in its PulseAudio shutdown; the result is already reported.
    std::fflush(nullptr);
    // Leaves at once, without exit handlers or the destructor of `app`. It does not write out
    // buffered output either, hence the fflush before it. The exit code is still the one from
    // qExec, zero when all tests passed.
    _exit(result);
}
#include "offline_space_test.moc"
