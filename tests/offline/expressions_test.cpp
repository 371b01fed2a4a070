/*
 * Runs English sentences through apertium twice, once alone and once with the list of expressions
 * applied, and compares the two results. A row with an expected text must differ from apertium's
 * own translation and match the list's; a row without one must come out the same both ways.
 * Pipelines are kept by mode and shared between rows, so the results depend on the language pairs
 * installed on the machine.
 */
#include "space/engine.h"
#include "space/offline/apertium_pipeline.h"
#include "space/offline/expressions.h"
#include "tests/offline/translation_attempt.h"

#include <QCoroTask>
#include <QTest>
#include <map>
#include <memory>

// Sentences as the recogniser hands them over (no commas) or as typed, through the installed
// apertium pairs. Each expression of the list has a row whose translation apertium alone gets
// wrong, and rows where the list must leave apertium's translation as it is.
class ExpressionsTest : public QObject {
    Q_OBJECT

private slots:
    // Rows with an expected text come first, then the rows that the list must leave alone. A new
    // expression needs a row of the first kind, and one of the second kind if its words can also
    // occur where it must not apply.
    void fixesOnlyWhatApertiumGetsWrong_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("english");
        // Empty: the same as apertium's own translation.
        QTest::addColumn<QString>("expected");
        const QString spa = QStringLiteral("eng-spa");

        // The input has no comma but the expected text does, so the list has to supply the
        // punctuation around an expression as well as its words.
        QTest::newRow("please ends a sentence") << spa << "The bill please."
                                                << "La factura, por favor.";
        QTest::newRow("please after a comma") << spa << "Two coffees with milk, please."
                                              << "Dos cafés con leche, por favor.";
        QTest::newRow("please starts a sentence") << spa << "Please speak slowly."
                                                  << "Por favor, habla despacio.";
        // Three expressions meet in one sentence: the apology, "where is" and "the train station".
        // Each has to work with the others next to it.
        QTest::newRow("excuse me, where is, the train station")
            << spa << "Excuse me where is the train station?"
            << "Perdone, dónde está la estación de tren?";
        QTest::newRow("I'm sorry") << spa << "I'm sorry I did not hear you."
                                   << "Lo siento, no te oí.";
        QTest::newRow("I am sorry") << spa << "I am sorry."
                                    << "Lo siento.";
        // The closing mark of the input is kept, and the expected texts have no opening question
        // or exclamation marks.
        QTest::newRow("sorry") << spa << "Sorry?"
                               << "Perdón?";
        QTest::newRow("good afternoon") << spa << "Good afternoon."
                                        << "Buenas tardes.";
        QTest::newRow("good evening, how are you") << spa << "Good evening how are you?"
                                                   << "Buenas tardes, cómo está?";
        QTest::newRow("good night") << spa << "Good night."
                                    << "Buenas noches.";
        QTest::newRow("how are you after a greeting") << spa << "Hello how are you?"
                                                      << "Hola, cómo está?";
        QTest::newRow("how are you doing") << spa << "How are you doing?"
                                           << "Cómo está?";
        QTest::newRow("nice to meet you") << spa << "Nice to meet you."
                                          << "Mucho gusto.";
        QTest::newRow("pleased to meet you") << spa << "Pleased to meet you."
                                             << "Mucho gusto.";
        QTest::newRow("see you tomorrow") << spa << "See you tomorrow."
                                          << "Hasta mañana.";
        // The expression follows another word without a comma, so it has to be found in the middle
        // of the input and set off from "Adiós".
        QTest::newRow("see you soon") << spa << "Goodbye see you soon."
                                      << "Adiós, hasta pronto.";
        QTest::newRow("have a nice day") << spa << "Thank you have a nice day."
                                         << "Gracias, que tenga un buen día.";
        QTest::newRow("thanks a lot") << spa << "Thanks a lot."
                                      << "Muchas gracias.";
        QTest::newRow("thank you so much") << spa << "Thank you so much."
                                           << "Muchas gracias.";
        QTest::newRow("fine thank you") << spa << "Fine thank you."
                                        << "Bien, gracias.";
        // Words follow the expression here, so a comma is expected after "gracias" too, while the
        // row above ends with the full stop.
        QTest::newRow("fine thanks") << spa << "Fine thanks and you?"
                                     << "Bien, gracias, y tú?";
        QTest::newRow("I'm fine") << spa << "I'm fine."
                                  << "Estoy bien.";
        QTest::newRow("I am fine") << spa << "I am fine thanks."
                                   << "Estoy bien, gracias.";
        QTest::newRow("you're welcome") << spa << "You're welcome."
                                        << "De nada.";
        QTest::newRow("you are welcome") << spa << "You are welcome."
                                         << "De nada.";
        // This row passes only while apertium alone gives something other than "No.", even though
        // the English and the Spanish look the same. Its counterpart is "No problem." below.
        QTest::newRow("no on its own") << spa << "No."
                                       << "No.";
        QTest::newRow("how much does it cost") << spa << "How much does it cost?"
                                               << "Cuánto cuesta?";
        QTest::newRow("how much does a thing cost") << spa << "How much does this ticket cost?"
                                                    << "Cuánto cuesta esta entrada?";
        // The verb has to agree with the thing asked about: "cuestan" for the apples, "cuesta" for
        // the single ticket above.
        QTest::newRow("how much do things cost") << spa << "How much do the apples cost?"
                                                 << "Cuánto cuestan las manzanas?";
        QTest::newRow("how much do I owe you") << spa << "How much do I owe you?"
                                               << "Cuánto le debo?";
        QTest::newRow("what time is it") << spa << "What time is it?"
                                         << "Qué hora es?";
        QTest::newRow("where are you from") << spa << "Where are you from?"
                                            << "De dónde es?";
        QTest::newRow("where is") << spa << "Where is the nearest bus stop?"
                                  << "Dónde está la parada de autobús más cercana?";
        QTest::newRow("where's") << spa << "Where's the exit?"
                                 << "Dónde está la salida?";
        // The plural takes "están" where "where is" takes "está", and the final "please" is
        // handled in the same sentence.
        QTest::newRow("where are, then please") << spa << "Where are the toilets please?"
                                                << "Dónde están los lavabos, por favor?";
        QTest::newRow("is there") << spa << "Is there a pharmacy near here?"
                                  << "Hay una farmacia cerca?";
        QTest::newRow("are there") << spa << "Are there buses to the airport?"
                                   << "Hay autobuses al aeropuerto?";
        QTest::newRow("the train station, last") << spa << "I am looking for the train station."
                                                 << "Estoy buscando la estación de tren.";
        // The expressions sit in the second sentence, so a match must not depend on being at the
        // start of the whole input.
        QTest::newRow("the bus station, in a second sentence")
            << spa << "I am lost. Where is the bus station?"
            << "Estoy perdido. Dónde está la estación de autobuses?";
        QTest::newRow("call an ambulance") << spa << "Call an ambulance!"
                                           << "Llame a una ambulancia!";
        QTest::newRow("call the police") << spa << "Call the police."
                                         << "Llame a la policía.";
        QTest::newRow("call a doctor") << spa << "Call a doctor please."
                                       << "Llame a un médico, por favor.";
        QTest::newRow("watch out") << spa << "Watch out!"
                                   << "Cuidado!";

        // From here on the expected text is empty. "Please" is replaced at the start or end of a
        // sentence in the rows above, but not between other words.
        QTest::newRow("please inside a sentence") << spa << "Can you please help me?"
                                                  << "";
        // "displeased" contains the letters of "please", so an expression may only match whole
        // words.
        QTest::newRow("please inside a longer word") << spa << "They were displeased."
                                                     << "";
        // The fixed reply "De nada" fits only when the phrase stands alone; with "to stay" after
        // it the meaning is different.
        QTest::newRow("you're welcome to do something") << spa << "You're welcome to stay."
                                                        << "";
        QTest::newRow("no before more words") << spa << "No problem."
                                              << "";
        QTest::newRow("a greeting apertium knows") << spa << "Good morning."
                                                   << "";
        QTest::newRow("thanks apertium knows") << spa << "Thank you very much."
                                               << "";
        // Empty input must pass through both ways with equal results.
        QTest::newRow("nothing said") << spa << ""
                                      << "";
        // The same sentence as in the first row, but for a mode without expressions, where the
        // translation has to be apertium's own.
        QTest::newRow("a pair with no list") << "eng-cat"
                                             << "The bill please."
                                             << "";
    }

    void fixesOnlyWhatApertiumGetsWrong() {
        QFETCH(QString, mode);
        QFETCH(QString, english);
        QFETCH(QString, expected);
        // The reference matters: operator[] adds an empty pointer for a new mode, and the
        // assignment below fills that map entry, so later rows with the same mode reuse the
        // pipeline.
        std::unique_ptr<ApertiumPipeline>& pipeline = m_pipelines[mode];
        if (!pipeline)
            pipeline = std::make_unique<ApertiumPipeline>(mode);
        // waitFor runs the event loop until the coroutine has finished, so the two translations go
        // through the shared pipeline one after the other and never overlap.
        const QString alone = QCoro::waitFor(attempt(pipeline->translate(english)));
        const QString listed =
            QCoro::waitFor(attempt(translateWithExpressions(*pipeline, mode, english)));
        // There is no fixed text to compare with, so these rows still hold if apertium's wording
        // changes.
        if (expected.isEmpty()) {
            QCOMPARE(listed, alone);
            return;
        }
        // Without this check a row would go on passing after apertium had learned the phrase, and
        // the list would keep an entry that does nothing. The failure message shows what apertium
        // now gives.
        QVERIFY2(alone != expected,
                 qPrintable(QStringLiteral("apertium alone now gives \"%1\": the entry is no "
                                           "longer needed")
                                .arg(alone)));
        QCOMPARE(listed, expected);
    }

private:
    // Owned by the test object, so a pipeline outlives the row that made it and goes when the test
    // object does.
    std::map<QString, std::unique_ptr<ApertiumPipeline>> m_pipelines;
};

// Creates a QCoreApplication without a GUI, which provides the event loop that waitFor needs. The
// test object is made after it and destroyed before it, and the pipelines with it.
QTEST_GUILESS_MAIN(ExpressionsTest)
#include "expressions_test.moc"
