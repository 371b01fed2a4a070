/*
 * Checks the two functions behind type-ahead in a picker: which entry a typed search moves the
 * highlight to, and which key texts belong to a search at all. Qt Test joins the slots by name:
 * the one ending in _data fills a table, and its partner runs once per row and fetches the columns
 * by name. The rows give highlights and results as names, which match() turns into an index for
 * the call and back into a name for the comparison.
 */
#include "ui/settings/picker/type_ahead.h"
#include "ui/settings/screen/languages.h"

#include <QTest>

class TypeAheadTest : public QObject {
    Q_OBJECT

private slots:
    // String literals streamed into a row become QString by way of UTF-8, so names such as
    // Norwegian Bokmål can be written as they are.
    void match_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("highlighted");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("expected");

        // The rows rely on the order of this list: its names with n run Nepali, North Azerbaijani,
        // Northern Uzbek, Norwegian Bokmål, Norwegian Nynorsk, Nyanja. Another such name in
        // between would change what the rows must expect.
        const QStringList langs = sourceLanguages();
        QTest::newRow("one letter starts after the highlight") << langs << "English"
                                                               << "n"
                                                               << "Nepali";
        QTest::newRow("two letters include the highlight") << langs << "Nepali"
                                                           << "no"
                                                           << "North Azerbaijani";
        QTest::newRow("letter case ignored") << langs << "English"
                                             << "NO"
                                             << "North Azerbaijani";
        // Typing n six times: each repetition steps on to the next name with n.
        QTest::newRow("n x2") << langs << "Nepali"
                              << "nn"
                              << "North Azerbaijani";
        // A run of one letter acts as that letter alone, not as the prefix "nnn": the search
        // starts just after North Azerbaijani and stops at the next name with n.
        QTest::newRow("n x3") << langs << "North Azerbaijani"
                              << "nnn"
                              << "Northern Uzbek";
        QTest::newRow("n x4") << langs << "Northern Uzbek"
                              << "nnnn"
                              << "Norwegian Bokmål";
        QTest::newRow("n x5") << langs << "Norwegian Bokmål"
                              << "nnnnn"
                              << "Norwegian Nynorsk";
        // The capital N must not break the run: compared with case, these would be different
        // letters and be looked up as a six-letter prefix.
        QTest::newRow("n x6") << langs << "Norwegian Nynorsk"
                              << "nNnnnn"
                              << "Nyanja";
        QTest::newRow("n after the last n wraps to the first") << langs << "Nyanja"
                                                               << "n"
                                                               << "Nepali";
        QTest::newRow("wraps to the top") << langs << "Zulu"
                                          << "a"
                                          << "Afrikaans";
        QTest::newRow("wraps past the highlight") << langs << "Yoruba"
                                                  << "eg"
                                                  << "Egyptian Arabic";
        // With different letters the search starts at the highlight itself. Starting one later
        // would jump to Norwegian Nynorsk while the user is still typing a name that fits.
        QTest::newRow("several letters keep a matching highlight") << langs << "Norwegian Bokmål"
                                                                   << "norw"
                                                                   << "Norwegian Bokmål";
        QTest::newRow("blank inside the search") << langs << "Norwegian Bokmål"
                                                 << "norwegian n"
                                                 << "Norwegian Nynorsk";
        QTest::newRow("non-ASCII letter") << langs << "Afrikaans"
                                          << "norwegian bokmå"
                                          << "Norwegian Bokmål";
        // The search starts at Banana, wraps and comes back to Apple, so the highlight is the last
        // entry tried rather than left out.
        QTest::newRow("only the highlight matches one letter")
            << QStringList{"Apple", "Banana"} << "Apple"
            << "a"
            << "Apple";
        // Without a match the index passed in comes back, here that of English, and not -1.
        QTest::newRow("no match keeps the highlight") << langs << "English"
                                                      << "x"
                                                      << "English";
        QTest::newRow("no match of several letters keeps the highlight") << langs << "Swahili"
                                                                         << "swx"
                                                                         << "Swahili";
        QTest::newRow("nothing highlighted starts at the top") << langs << ""
                                                               << "e"
                                                               << "Egyptian Arabic";
        QTest::newRow("nothing highlighted, several letters") << langs << ""
                                                              << "en"
                                                              << "English";
        // Here the index passed in is -1, and a negative result stands for the empty name.
        QTest::newRow("nothing highlighted, no match") << langs << ""
                                                       << "x"
                                                       << "";
        QTest::newRow("empty list") << QStringList{} << ""
                                    << "a"
                                    << "";
        QTest::newRow("empty search keeps the highlight") << langs << "Thai"
                                                          << ""
                                                          << "Thai";
    }

    void match() {
        QFETCH(QStringList, texts);
        QFETCH(QString, highlighted);
        QFETCH(QString, search);
        QFETCH(QString, expected);
        const int from = highlighted.isEmpty() ? -1 : int(texts.indexOf(highlighted));
        // indexOf also gives -1 for a name that is not in the list, so without this check a
        // misspelt highlight would run as if nothing were highlighted.
        QVERIFY(highlighted.isEmpty() || from >= 0);
        const int index = picker::typeAheadMatch(texts, from, search);
        QCOMPARE(index < 0 ? QString() : texts.value(index), expected);
    }

    void text_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("letter") << "a" << false << true;
        QTest::newRow("non-ASCII letter") << "å" << false << true;
        QTest::newRow("digit") << "7" << true << true;
        // Space is the one text here whose answer depends on a pending search: it must stay free
        // to open the list, yet be typed inside names of several words.
        QTest::newRow("space opens the list when no search is pending") << " " << false << false;
        QTest::newRow("space belongs to a pending search") << " " << true << true;
        // The refused keys are tried with a search pending, when even a space is accepted, so the
        // refusal can only come from the text itself.
        QTest::newRow("enter") << "\r" << true << false;
        QTest::newRow("tab") << "\t" << true << false;
        QTest::newRow("escape") << "\x1b" << true << false;
        QTest::newRow("backspace") << "\b" << true << false;
        QTest::newRow("no text (arrow keys)") << "" << true << false;
    }

    void text() {
        QFETCH(QString, text);
        QFETCH(bool, pending);
        QFETCH(bool, accepted);
        QCOMPARE(picker::isTypeAheadText(text, pending), accepted);
    }
};

// No application object is made, so the tests here must not need an event loop or windows.
QTEST_APPLESS_MAIN(TypeAheadTest)
#include "type_ahead_test.moc"
