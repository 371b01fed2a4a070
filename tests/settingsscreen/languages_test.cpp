#include "ui/settings/screen/languages.h"

#include <QTest>

class LanguagesTest : public QObject {
    Q_OBJECT

private slots:
    void tablesHoldTheNamesTheSpaceTakes() {
        const QStringList& source = sourceLanguages();
        const QStringList& target = targetLanguages();
        QCOMPARE(source.size(), 95);
        QCOMPARE(target.size(), 36);
        QCOMPARE(source.first(), "Afrikaans");
        QCOMPARE(source.last(), "Zulu");
        QCOMPARE(target.first(), "Bengali");
        QCOMPARE(target.last(), "Western Persian");
        QVERIFY(source.contains("English") && target.contains("English"));
    }

    void tablesAreInCharacterCodeOrderWithoutRepeats() {
        for (const QStringList* table : {&sourceLanguages(), &targetLanguages()})
            for (qsizetype i = 1; i < table->size(); ++i)
                QVERIFY2(table->at(i - 1) < table->at(i), qPrintable(table->at(i)));
    }

    void everyTargetIsASource() {
        for (const QString& name : targetLanguages())
            QVERIFY2(sourceLanguages().contains(name), qPrintable(name));
    }

    void onlyBokmalLeavesAscii() {
        QStringList nonAscii;
        for (const QString& name : sourceLanguages())
            if (std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() > 127; }))
                nonAscii.append(name);
        QCOMPARE(nonAscii, QStringList{QStringLiteral("Norwegian Bokmål")});
    }
};

QTEST_APPLESS_MAIN(LanguagesTest)
#include "languages_test.moc"
