/*
 * Drives the picker's list model without any window: entries and a value go in, and the tests read
 * back the shown text, the check mark, the highlight and the signals. The value and the highlight
 * are separate state: moving the highlight chooses nothing, while choose() and typeAheadChoose()
 * change the value and emit chosen. The value is kept apart from the entries too, so it outlives a
 * list that no longer holds it. The type-ahead tests rely on the order of names in the
 * application's own language table.
 */
#include "ui/settings/picker/picker_model.h"
#include "ui/settings/screen/languages.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// An entry whose stored value differs from its label. Other tests pass plain strings, which serve
// as both value and text.
QVariantMap device(const QString& id, const QString& label) {
    return {{"value", id}, {"text", label}};
}

QVariantList languageEntries() {
    QVariantList list;
    for (const QString& name : sourceLanguages())
        list.append(name);
    return list;
}

// Compares by name, so the expectations do not depend on row numbers in the language table.
QString highlightedText(const PickerModel& model) {
    return model.data(model.index(model.highlightedIndex()), PickerModel::TextRole).toString();
}

} // namespace

class PickerModelTest : public QObject {
    Q_OBJECT

private slots:
    void shownText_data() {
        QTest::addColumn<QVariantList>("entries");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("placeholder");
        QTest::addColumn<int>("checked"); // the row with the check mark, or -1
        const QVariantList devices{device("a", "Speakers"), device("b", "Headphones")};
        const QVariantList withDefault{device("", "System default"), device("a", "Speakers")};
        QTest::newRow("chosen entry") << devices << QVariant("b") << "Headphones" << false << 1;
        QTest::newRow("absent") << devices << QVariant() << "" << true << -1;
        // A null value is a valid QVariant, unlike the absent one above, yet it must show the
        // placeholder as well.
        QTest::newRow("null") << devices << QVariant::fromValue(nullptr) << "" << true << -1;
        QTest::newRow("empty text") << devices << QVariant("") << "" << true << -1;
        // A value that is set but unlisted gives no text and no placeholder either, so it is not
        // mistaken for a choice never made.
        QTest::newRow("not listed: chevron only")
            << devices << QVariant("gone") << "" << false << -1;
        QTest::newRow("language not in the table")
            << languageEntries() << QVariant("Klingon") << "" << false << -1;
        // Empty text counts as unset only while no entry has it as its value; here row 0 does, so
        // it is shown and checked.
        QTest::newRow("listed device with an empty id")
            << QVariantList{device("", "Built-in")} << QVariant("") << "Built-in" << false << 0;
        QTest::newRow("listed device without a name")
            << QVariantList{device("x", "")} << QVariant("x") << "" << false << 0;
        QTest::newRow("no choice made: its entry")
            << withDefault << QVariant("") << "System default" << false << 0;
        QTest::newRow("no choice made, null text: its entry")
            << withDefault << QVariant(QString()) << "System default" << false << 0;
        QTest::newRow("device chosen besides no choice")
            << withDefault << QVariant("a") << "Speakers" << false << 1;
        // An absent value must not match the entry whose value is empty text, although both turn
        // into an empty string.
        QTest::newRow("never set: nothing chosen") << withDefault << QVariant() << "" << true << -1;
    }

    void shownText() {
        QFETCH(QVariantList, entries);
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        QFETCH(bool, placeholder);
        QFETCH(int, checked);
        PickerModel model;
        model.setEntries(entries);
        model.setValue(value);
        QCOMPARE(model.shownText(), shown);
        QCOMPARE(model.showsPlaceholder(), placeholder);
        QCOMPARE(model.currentIndex(), checked);
        // The role must agree with currentIndex() on every row; with checked at -1 no row may
        // carry the mark.
        for (int row = 0; row < model.count(); ++row)
            QCOMPARE(model.data(model.index(row), PickerModel::ChosenRole).toBool(),
                     row == checked);
    }

    void choosingTheShownValueChangesNothing() {
        PickerModel model;
        model.setEntries({"light", "dark"});
        model.setValue("dark");
        QSignalSpy chosen(&model, &PickerModel::chosen);
        // Row 1 is already the value and row 5 lies past the two entries: both are refused without
        // a signal.
        QVERIFY(!model.choose(1));
        QVERIFY(!model.choose(5));
        QCOMPARE(chosen.size(), 0);
        QVERIFY(model.choose(0));
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0][0], QVariant("light"));
        QCOMPARE(model.value(), QVariant("light"));
        QCOMPARE(model.data(model.index(0), PickerModel::ChosenRole), QVariant(true));
        QCOMPARE(model.data(model.index(1), PickerModel::ChosenRole), QVariant(false));
    }

    void keysMoveTheHighlightAndStopAtTheEnds() {
        PickerModel model;
        model.setEntries({"a", "b", "c"});
        model.highlightChosen(); // nothing chosen: the first entry
        QCOMPARE(model.highlightedIndex(), 0);
        model.moveHighlight(-1);
        QCOMPARE(model.highlightedIndex(), 0);
        model.highlightLast();
        model.moveHighlight(1);
        QCOMPARE(model.highlightedIndex(), 2);
        model.setValue("b");
        model.highlightChosen();
        QCOMPARE(model.highlightedIndex(), 1);
        model.highlightFirst();
        QCOMPARE(model.highlightedIndex(), 0);
    }

    void typingStepsThroughNamesWithTheSameLetter() {
        PickerModel model;
        model.setEntries(languageEntries());
        // A minute is far longer than the test runs, so the search text cannot expire between two
        // keystrokes.
        model.setSearchResetInterval(60'000);
        model.setValue("English");
        model.highlightChosen();
        model.typeAhead("n");
        QCOMPARE(highlightedText(model), "Nepali");
        // The search is now "no", which Nepali does not match, so the highlight moves on to the
        // first name that does.
        model.typeAhead("o");
        QCOMPARE(highlightedText(model), "North Azerbaijani");

        // Without this the next key would extend "no" to "non" instead of starting a new search.
        model.clearSearch();
        model.highlightChosen();
        QStringList walk;
        for (int i = 0; i < 6; ++i) {
            // Repeating one letter steps to the next name with that initial, rather than searching
            // for "nn".
            model.typeAhead("n");
            walk.append(highlightedText(model));
        }
        QCOMPARE(walk, (QStringList{"Nepali", "North Azerbaijani", "Northern Uzbek",
                                    "Norwegian Bokmål", "Norwegian Nynorsk", "Nyanja"}));
    }

    void searchIsClearedAfterThePause() {
        PickerModel model;
        model.setEntries(languageEntries());
        model.setSearchResetInterval(50);
        model.setValue("English");
        model.highlightChosen();
        model.typeAhead("n");
        QVERIFY(model.searchPending());
        // Keeps processing events while it waits, so the pause can run out; a plain check would
        // not give it the chance.
        QTRY_VERIFY(!model.searchPending());
        model.typeAhead("o"); // a new search, not "no"
        QCOMPARE(highlightedText(model), "Odia");
    }

    void typingOnAClosedTriggerChoosesAtOnce() {
        PickerModel model;
        model.setEntries(languageEntries());
        model.setSearchResetInterval(60'000);
        model.setValue("English");
        QSignalSpy chosen(&model, &PickerModel::chosen);
        model.typeAheadChoose("g");
        QCOMPARE(model.value(), QVariant("Galician"));
        model.typeAheadChoose("g");
        QCOMPARE(model.value(), QVariant("Ganda"));
        // The signal count below stays at 2, one for each "g", since a search without a match
        // emits nothing.
        model.typeAheadChoose("x"); // "ggx" matches nothing: the choice stays
        QCOMPARE(model.value(), QVariant("Ganda"));
        QCOMPARE(chosen.size(), 2);

        PickerModel unchosen;
        unchosen.setEntries({device("s", "Speakers"), device("h", "Headphones")});
        unchosen.typeAheadChoose("s"); // from the top when nothing is chosen
        QCOMPARE(unchosen.value(), QVariant("s"));
    }

    void replacedEntriesChangeInPlace() {
        PickerModel model;
        model.setEntries({device("a", "A"), device("b", "B"), device("c", "C")});
        model.setValue("c");
        model.setHighlightedIndex(1);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

        // D arrives at row 1, so B moves from row 1 to 2 and C from 2 to 3. Highlight and check
        // mark must follow their entries, and C's new label must show.
        model.setEntries({device("a", "A"), device("d", "D"), device("b", "B"), device("c", "C2")});
        QCOMPARE(inserted.size(), 1);
        // Argument 1 of rowsInserted is the first inserted row.
        QCOMPARE(inserted[0][1].toInt(), 1);
        QCOMPARE(highlightedText(model), "B");
        QCOMPARE(model.currentIndex(), 3);
        QCOMPARE(model.shownText(), "C2");

        model.setEntries({device("d", "D"), device("c", "C2")});
        // A at row 0 and B at row 2 are not adjacent, so they leave in two separate removals.
        QCOMPARE(removed.size(), 2);
        QCOMPARE(model.currentIndex(), 1);
        QCOMPARE(model.highlightedIndex(), 1); // its entry left: the highlight stays in range
        // A view drops its state on a reset, so updates have to arrive as row insertions and
        // removals.
        QCOMPARE(resets.size(), 0);

        model.setEntries({});
        QCOMPARE(model.highlightedIndex(), -1);
        QCOMPARE(model.currentIndex(), -1);
        QVERIFY(!model.showsPlaceholder()); // the stored choice stays, unlisted
    }

    void reorderedEntriesStillMatchTheValue() {
        PickerModel model;
        model.setEntries({device("a", "A"), device("b", "B")});
        model.setValue("a");
        model.setEntries({device("b", "B"), device("a", "A")});
        // The choice is tied to the value and not to the row: "a" moves from row 0 to row 1 and
        // takes the check mark along.
        QCOMPARE(model.currentIndex(), 1);
        QCOMPARE(model.data(model.index(1), PickerModel::ChosenRole), QVariant(true));
    }
};

// Needs no display, but does create a core application, whose event loop timers depend on.
QTEST_GUILESS_MAIN(PickerModelTest)
#include "picker_model_test.moc"
