/*
 * Checks the parts of the offline engine inside the test process, with no server between: text
 * tidying, language routes, Apertium pipelines, speech recognition and the two judgements made on
 * raw samples. Most tests come in pairs, where Qt runs the function ending in _data first and then
 * the test once for each row, which QFETCH reads back by column name. Test speech is synthesised
 * on the spot by running flite or espeak-ng, so both programs must be installed. No state passes
 * from one test to another; each builds the pipeline or recogniser it needs.
 */
#include "audio_format/wav.h"
#include "space/engine.h"
#include "space/offline/apertium_pipeline.h"
#include "space/offline/language_routes.h"
#include "space/offline/narrow_band.h"
#include "space/offline/speech_recogniser.h"
#include "space/offline/text_cleanup.h"
#include "tests/offline/translation_attempt.h"
#include "tests/offline/word_errors.h"

#include <QCoroTask>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <random>

namespace {

// A 300 Hz sine at 16 kHz whose peak is `amplitude`, which must stay within 32767 to fit a sample.
// tone(0.5, 3000) gives 8000 samples with an RMS level of about 2120.
QList<qint16> tone(double seconds, double amplitude) {
    QList<qint16> samples(qsizetype(seconds * 16000));
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = qint16(std::lround(amplitude * std::sin(2 * M_PI * 300 * i / 16000.0)));
    return samples;
}

// `text` spoken by `voice` ("flite:NAME" or "espeak-ng:NAME"), as the engine hands it to the
// recogniser: 16 kHz mono.
QList<qint16> spoken(const QString& text, const QString& voice) {
    // Removed with its contents on return, so the WAV has to be read in full before then. `file`
    // is declared later and therefore closes first.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("speech.wav"));
    // Splits at the colon alone, so "espeak-ng:en-us" gives the program "espeak-ng" and the voice
    // "en-us" with their hyphens intact.
    const QString program = voice.section(u':', 0, 0);
    const QString name = voice.section(u':', 1);
    QProcess process;
    if (program == QLatin1String("flite"))
        process.start(program, {QStringLiteral("-voice"), name, QStringLiteral("-t"), text,
                                QStringLiteral("-o"), path});
    else
        process.start(program, {QStringLiteral("-v"), name, QStringLiteral("-w"), path, text});
    QFile file(path);
    // The file is opened only after the program has ended with code 0, so a half-written WAV is
    // never read. A program that cannot start, fails or runs past 30 seconds gives an empty list,
    // which the recogniser tests check for before they go on.
    if (!process.waitForFinished(30'000) || process.exitCode() != 0 ||
        !file.open(QIODevice::ReadOnly))
        return {};
    // A voice that speaks at 8 kHz leaves here as 16 kHz samples too, so its sample rate no longer
    // shows where it came from.
    return toMono(wav::decode(file.readAll()), 16000).samples;
}

QList<qint16> flite(const QString& text, const QString& voice) {
    return spoken(text, QStringLiteral("flite:") + voice);
}

} // namespace

class OfflinePartsTest : public QObject {
    Q_OBJECT

private slots:
    // The rows fix the tidying rules: the first letter is raised, the wording decides between a
    // question mark and a full stop, and runs of spaces shrink to one.
    void tidiesRecognisedText_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("statement") << "i would like a cup of coffee please"
                                   << "I would like a cup of coffee please.";
        QTest::newRow("wh-question") << "where is the train station"
                                     << "Where is the train station?";
        QTest::newRow("yes-no question") << "can you help me"
                                         << "Can you help me?";
        QTest::newRow("contractions of I") << "yes i'm sure i'll go"
                                           << "Yes I'm sure I'll go.";
        // Guards against raising each i: only the pronoun and its contractions become I. Here the
        // first letter changes because it opens the sentence, and "italy" stays as it was heard.
        QTest::newRow("words containing i stay") << "it is in italy"
                                                 << "It is in italy.";
        QTest::newRow("spaces") << "  hello   there "
                                << "Hello there.";
        QTest::newRow("end kept") << "stop!"
                                  << "Stop!";
        // Blank input has to stay empty and not turn into a lone full stop.
        QTest::newRow("nothing heard") << "   "
                                       << "";
    }

    void tidiesRecognisedText() {
        QFETCH(QString, words);
        QFETCH(QString, sentence);
        QCOMPARE(tidyRecognisedText(words), sentence);
    }

    void routesServedPairs_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("modes");
        QTest::addColumn<QByteArray>("voice");
        // An empty mode list means the recognised English is spoken as it is, though a voice is
        // still needed.
        QTest::newRow("English needs no translation")
            << "English" << QStringList() << QByteArray("en-us");
        QTest::newRow("Spanish") << "Spanish" << QStringList{"eng-spa"} << QByteArray("es");
        QTest::newRow("Catalan") << "Catalan" << QStringList{"eng-cat"} << QByteArray("ca");
        // The order of the modes counts: eng-cat comes first because cat-por starts from Catalan.
        // The same two modes reversed would fail the comparison.
        QTest::newRow("Portuguese through Catalan")
            << "Portuguese" << QStringList{"eng-cat", "cat-por"} << QByteArray("pt");
        QTest::newRow("French through Catalan")
            << "French" << QStringList{"eng-cat", "cat-fra"} << QByteArray("fr");
        QTest::newRow("Italian through Catalan")
            << "Italian" << QStringList{"eng-cat", "cat-ita"} << QByteArray("it");
    }

    void routesServedPairs() {
        QFETCH(QString, target);
        QFETCH(QStringList, modes);
        QFETCH(QByteArray, voice);
        const LanguageRoute route = languageRoute(QStringLiteral("English"), target);
        QCOMPARE(route.modes, modes);
        QCOMPARE(route.voice, voice);
        // Keeps the list of served targets in step with the routes: a language that has a route
        // must also be listed.
        QVERIFY(servedTargets().contains(target));
    }

    void namesThePairItCannotServe_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        // The whole message is compared, list of languages included, so a change to the served
        // targets has to be made in these rows and in the matching row of offline_space_test.cpp.
        QTest::newRow("target without a path")
            << "English"
            << "German"
            << "This Space cannot translate English to German: it speaks only Catalan, English, "
               "French, Italian, Portuguese and Spanish.";
        QTest::newRow("source other than English")
            << "Spanish"
            << "English"
            << "This Space cannot translate Spanish to English: it understands English speech "
               "only.";
        QTest::newRow("unknown target")
            << "English"
            << "Klingon"
            << "This Space cannot translate English to Klingon: it speaks only Catalan, English, "
               "French, Italian, Portuguese and Spanish.";
        // Lower-case "english" is not taken for English, and the message repeats the name just as
        // it was given.
        QTest::newRow("names are taken verbatim")
            << "english"
            << "Spanish"
            << "This Space cannot translate english to Spanish: it understands English speech "
               "only.";
    }

    void namesThePairItCannotServe() {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, message);
        try {
            languageRoute(source, target);
            QFAIL("a route was found");
        } catch (const Failure& error) {
            // Reached only when languageRoute throws a Failure; a route returned without one runs
            // into QFAIL above.
            QCOMPARE(error.detail(), message);
        }
    }

    // Apertium's stream format gives these characters a meaning of their own, such as ^ and $
    // around a word, so plain text needs a backslash before each. The colon, the spaces and ñ (two
    // bytes in UTF-8) pass unchanged, and unescaping must restore the exact text.
    void escapesApertiumStreamCharacters() {
        const QString text = QStringLiteral("Price: $5 [a] ^b/c\\ <x> @y {z} *#+~ ñ");
        const QByteArray escaped = apertiumEscape(text);
        QCOMPARE(escaped, QByteArray("Price: \\$5 \\[a\\] \\^b\\/c\\\\ \\<x\\> \\@y \\{z\\} "
                                     "\\*\\#\\+\\~ \xc3\xb1"));
        QCOMPARE(apertiumUnescape(escaped), text);
    }

    void pipelineAnswersEachRequestInTurn() {
        // Three requests at once, the first while the pair is still loading: each caller gets
        // its own sentence back, not its neighbour's.
        ApertiumPipeline pipeline(QStringLiteral("eng-spa"));
        // All three tasks are made before the first wait, which is what puts the requests in the
        // pipeline together. The pipeline is declared before them and so outlives them.
        QCoro::Task<QString> first =
            attempt(pipeline.translate(QStringLiteral("The house is big.")));
        QCoro::Task<QString> second = attempt(pipeline.translate(QStringLiteral("I have a cat.")));
        // An empty request must get an empty answer without taking or shifting a neighbour's.
        QCoro::Task<QString> third = attempt(pipeline.translate(QString()));
        QCOMPARE(QCoro::waitFor(first), QStringLiteral("La casa es grande."));
        QCOMPARE(QCoro::waitFor(second), QStringLiteral("Tengo un gato."));
        QCOMPARE(QCoro::waitFor(third), QString());
    }

    void missingModeFailsClearly() {
        // No such language pair exists. attempt() turns the failure into text that begins with
        // "failed: ", so an ordinary comparison can check it.
        ApertiumPipeline pipeline(QStringLiteral("eng-xyz"));
        QCOMPARE(
            QCoro::waitFor(attempt(pipeline.translate(QStringLiteral("Hello.")))),
            QStringLiteral("failed: The apertium mode eng-xyz is not installed or cannot run."));
    }

    void recognisesTheSameSpeechAlikeWhateverCameBefore_data() {
        QTest::addColumn<QList<qint16>>("speech");
        QTest::addColumn<QList<qint16>>("between");
        // The speech heard in between. The first two rows go from slt to kal and back, while the
        // last stays with kal throughout.
        const QList<qint16> doctor =
            flite(QStringLiteral("I need to see a doctor."), QStringLiteral("kal"));
        QTest::newRow("16 kHz voice")
            << flite(QStringLiteral("Do you speak English?"), QStringLiteral("slt")) << doctor;
        QTest::newRow("short sentence")
            << flite(QStringLiteral("This soup is cold."), QStringLiteral("slt")) << doctor;
        QTest::newRow("8 kHz voice")
            << flite(QStringLiteral("That costs fifteen euros."), QStringLiteral("kal")) << doctor;
    }

    void recognisesTheSameSpeechAlikeWhateverCameBefore() {
        // Each request is heard on its own: what one user said must not change what the next
        // is heard to say.
        QFETCH(QList<qint16>, speech);
        QFETCH(QList<qint16>, between);
        QVERIFY(!speech.isEmpty() && !between.isEmpty());
        // One recogniser has to serve all three calls. A new one for each would hide anything
        // carried over from the speech before.
        const std::unique_ptr<SpeechRecogniser> recogniser = SpeechRecogniser::create();
        const QString first = recogniser->recognise(speech);
        QVERIFY(!first.isEmpty());
        const QString other = recogniser->recognise(between);
        // Shows that the speech in between was really heard as something else, without which the
        // last comparison would prove little.
        QVERIFY(other != first);
        QCOMPARE(recogniser->recognise(speech), first);
    }

    // Everyday sentences as three kinds of voice say them: a clear 16 kHz one, an 8 kHz one (as a
    // headset in call mode gives) and espeak-ng's formant voice, whose pauses are digital silence.
    // With the generic language model alone and the audio as it came, these were 12.9 %, 25.8 %
    // and 77.4 % of words wrong.
    void recognisesEverydaySentences_data() {
        QTest::addColumn<QString>("voice");
        // The limits are fractions of all words in the ten sentences together. With 62 words, 0.12
        // allows 7 errors, 0.20 allows 12 and 0.30 allows 18.
        QTest::addColumn<double>("mostErrors");
        QTest::newRow("flite slt, 16 kHz") << "flite:slt" << 0.12;
        QTest::newRow("flite kal, 8 kHz") << "flite:kal" << 0.20;
        QTest::newRow("espeak-ng en-us") << "espeak-ng:en-us" << 0.30;
    }

    void recognisesEverydaySentences() {
        QFETCH(QString, voice);
        QFETCH(double, mostErrors);
        const QStringList sentences = {
            QStringLiteral("When does the next train leave for the airport?"),
            QStringLiteral("Is there a bus from here to the beach?"),
            QStringLiteral("Can you show me on the map?"),
            QStringLiteral("Can I pay by card?"),
            QStringLiteral("Is there any meat in this dish?"),
            QStringLiteral("My stomach hurts."),
            QStringLiteral("Where is the police station?"),
            QStringLiteral("I need help right now."),
            QStringLiteral("That costs fifteen euros."),
            QStringLiteral("Can we meet at six in the evening?"),
        };
        const std::unique_ptr<SpeechRecogniser> recogniser = SpeechRecogniser::create();
        // Errors are pooled over all sentences before dividing, so one wrong word in "My stomach
        // hurts." weighs no more than one in a longer sentence.
        qsizetype errors = 0, words = 0;
        QStringList misheard;
        for (const QString& sentence : sentences) {
            const QList<qint16> speech = spoken(sentence, voice);
            QVERIFY(!speech.isEmpty());
            const QString heard = recogniser->recognise(speech);
            const qsizetype wrong = wordErrors(sentence, heard);
            if (wrong > 0)
                misheard += sentence + QStringLiteral(" -> ") + heard;
            errors += wrong;
            words += comparedWords(sentence).size();
        }
        const double rate = double(errors) / double(words);
        QVERIFY2(rate <= mostErrors,
                 qPrintable(QStringLiteral("%1 % of words wrong:\n").arg(rate * 100) +
                            misheard.join(u'\n')));
    }

    // Speech that was sampled at 8 kHz before it reached the engine (one of flite's voices, a
    // headset in call mode) is told from wide-band speech, and no longer looks narrow once its
    // upper band is filled.
    void tellsNarrowBandSpeech_data() {
        QTest::addColumn<QList<qint16>>("samples");
        QTest::addColumn<bool>("narrow");
        // Each voice says the same sentence, so the rows differ in the voice and not in the words.
        const QString sentence = QStringLiteral("Where can I buy a ticket for the train?");
        const QList<qint16> eightKilohertz = flite(sentence, QStringLiteral("kal"));
        QTest::newRow("8 kHz voice") << eightKilohertz << true;
        QTest::newRow("16 kHz voice") << flite(sentence, QStringLiteral("kal16")) << false;
        QTest::newRow("16 kHz woman's voice") << flite(sentence, QStringLiteral("slt")) << false;
        QTest::newRow("8 kHz voice, filled") << withMirroredUpperBand(eightKilohertz, 0.3) << false;
        // One second of zeros. Silence has nothing in its upper band either, yet it must not pass
        // for narrow-band speech.
        QTest::newRow("silence") << QList<qint16>(16000) << false;
    }

    void tellsNarrowBandSpeech() {
        QFETCH(QList<qint16>, samples);
        QFETCH(bool, narrow);
        QCOMPARE(isNarrowBand(samples), narrow);
    }

    void findsSpeechOnlyWhereItIsLoud_data() {
        QTest::addColumn<QList<qint16>>("samples");
        QTest::addColumn<bool>("speech");
        // The fixed seed gives the same noise on each run, so the result cannot change by chance.
        std::mt19937 random(7);
        std::uniform_int_distribution<int> hiss(-120, 120);
        QList<qint16> noise(16000 * 2);
        for (qint16& sample : noise)
            sample = qint16(hiss(random));
        QList<qint16> click(16000, 0);
        // Three stretches of 320 samples make 960, which is 60 ms at 16 kHz: far louder than the
        // tone below but too short to be speech.
        for (int i = 8000; i < 8000 + 3 * 320; ++i)
            click[i] = 20000;
        QTest::newRow("digital silence") << QList<qint16>(16000 * 3, 0) << false;
        QTest::newRow("faint hiss") << noise << false;
        QTest::newRow("a 60 ms click") << click << false;
        QTest::newRow("nothing at all") << QList<qint16>() << false;
        QTest::newRow("half a second of voice-level sound") << tone(0.5, 3000) << true;
    }

    void findsSpeechOnlyWhereItIsLoud() {
        QFETCH(QList<qint16>, samples);
        QFETCH(bool, speech);
        QCOMPARE(mayHoldSpeech(samples), speech);
    }
};

// Creates a QCoreApplication, whose event loop QCoro::waitFor relies on, and needs no display.
QTEST_GUILESS_MAIN(OfflinePartsTest)
#include "offline_parts_test.moc"
