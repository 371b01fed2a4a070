#include "space/offline/language_model/arpa_model.h"
#include "space/offline/language_model/everyday_corpus.h"

#include <QTemporaryFile>
#include <QTest>
#include <sphinxbase/logmath.h>
#include <sphinxbase/ngram_model.h>

// The everyday language model as the recogniser's own library reads it back.
class LanguageModelTest : public QObject {
    Q_OBJECT

    const QStringList corpus = {
        QStringLiteral("The bill, please."),    QStringLiteral("Where is the station?"),
        QStringLiteral("Where is the bank?"),   QStringLiteral("I'd like the bill."),
        QStringLiteral("Two tickets, please."), QStringLiteral("Where is the toilet, please?"),
    };

    logmath_t* m_logmath = nullptr;
    ngram_model_t* m_model = nullptr;

    // The chance of `word` after the words of `history`, oldest first, as the decoder sees it.
    double chance(const QByteArray& word, const QList<QByteArray>& history) const {
        std::vector<const char*> words = {word.constData()};
        for (auto it = history.rbegin(); it != history.rend(); ++it)
            words.push_back(it->constData());
        return logmath_exp(m_logmath, ngram_prob(m_model, words.data(), int32(words.size())));
    }

private slots:
    void initTestCase() {
        QTemporaryFile arpa;
        QVERIFY(arpa.open());
        QVERIFY(arpa.write(arpaModel(corpus)) > 0);
        QVERIFY(arpa.flush());
        m_logmath = logmath_init(1.0001, 0, 0);
        m_model = ngram_model_read(nullptr, QFile::encodeName(arpa.fileName()).constData(),
                                   NGRAM_ARPA, m_logmath);
        QVERIFY2(m_model, "the library refused the model");
    }

    void cleanupTestCase() {
        ngram_model_free(m_model);
        logmath_free(m_logmath);
    }

    void wordsAreWrittenAsTheDictionarySpellsThem_data() {
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("marks") << "The bill, please." << QStringList{"the", "bill", "please"};
        QTest::newRow("apostrophe kept") << "I'd like it." << QStringList{"i'd", "like", "it"};
        QTest::newRow("typographic apostrophe") << "I’m lost" << QStringList{"i'm", "lost"};
        QTest::newRow("quotes dropped")
            << "'Hello' she said" << QStringList{"hello", "she", "said"};
        QTest::newRow("hyphen breaks")
            << "A well-known place" << QStringList{"a", "well", "known", "place"};
        QTest::newRow("nothing to say") << " ?! " << QStringList{};
    }

    void wordsAreWrittenAsTheDictionarySpellsThem() {
        QFETCH(QString, sentence);
        QFETCH(QStringList, words);
        QCOMPARE(spokenWords(sentence), words);
    }

    // Whatever came before, the chances of every word that may come next add up to one: the
    // smoothing gives unseen words exactly the share it takes from seen ones.
    void eachContextIsADistribution_data() {
        QTest::addColumn<QList<QByteArray>>("history");
        QTest::newRow("sentence start") << QList<QByteArray>{"<s>"};
        QTest::newRow("seen word") << QList<QByteArray>{"the"};
        QTest::newRow("seen pair") << QList<QByteArray>{"is", "the"};
        QTest::newRow("pair never seen") << QList<QByteArray>{"bill", "where"};
        QTest::newRow("after the last word") << QList<QByteArray>{"please"};
    }

    void eachContextIsADistribution() {
        QFETCH(QList<QByteArray>, history);
        QSet<QString> vocabulary = {QStringLiteral("</s>")};
        for (const QString& sentence : corpus) {
            const QStringList words = spokenWords(sentence);
            vocabulary.unite(QSet<QString>(words.begin(), words.end()));
        }
        double sum = 0;
        for (const QString& word : vocabulary)
            sum += chance(word.toUtf8(), history);
        QVERIFY2(qAbs(sum - 1) < 0.002, QByteArray::number(sum).constData());
    }

    // A word the pronunciation dictionary lacks is dropped from the model without a word said.
    void everydayWordsCanBeHeard() {
        QFile dictionary(QStringLiteral(ZARNU_RECOGNISER_DICTIONARY));
        QVERIFY(dictionary.open(QIODevice::ReadOnly));
        QSet<QString> known;
        for (const QByteArray& line : dictionary.readAll().split('\n'))
            known.insert(QString::fromLatin1(line.left(line.indexOf(' '))));
        QFile file(QStringLiteral(ZARNU_EVERYDAY_CORPUS));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList sentences = corpusSentences(QString::fromUtf8(file.readAll()));
        QVERIFY(sentences.size() > 3000);
        QStringList unknown;
        for (const QString& sentence : sentences) {
            for (const QString& word : spokenWords(sentence)) {
                if (!known.contains(word))
                    unknown += word + QStringLiteral(" in \"") + sentence + u'"';
            }
        }
        QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(u'\n')));
    }

    void phrasesSeenAreExpected() {
        // Seen after this pair rather than merely somewhere else.
        QVERIFY(chance("station", {"is", "the"}) > 2 * chance("tickets", {"is", "the"}));
        QVERIFY(chance("please", {"the", "bill"}) > chance("station", {"the", "bill"}));
        // A word that follows many different words is a likelier newcomer than one that only
        // ever followed a single word, however often.
        QVERIFY(chance("please", {"like"}) > chance("station", {"like"}));
        QVERIFY(chance("where", {"<s>"}) > chance("station", {"<s>"}));
    }
};

QTEST_GUILESS_MAIN(LanguageModelTest)
#include "language_model_test.moc"
