// The apertium pairs beyond English to Spanish are only recommended by the .deb: the offline engine
// must work without them and name, in words, each pair that is missing and the package that
// brings it, which the .deb must list. The installed modes are given, so every case runs on a
// machine that has all pairs.

#include "space/engine.h"
#include "space/offline/language_routes.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

using Modes = QSet<QString>;

const Modes allModes{"eng-spa", "eng-cat", "cat-por", "cat-fra", "cat-ita"};

// The failure of a route, or "" when there is a route.
QString routeFailure(const QString& target, const Modes& installed) {
    try {
        languageRoute(QStringLiteral("English"), target, installed);
        return {};
    } catch (const Failure& error) {
        return error.detail();
    }
}

// The package names of one of the lists the .deb's Depends and Recommends are made from.
QStringList packageList(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList packages;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            packages.append(line.trimmed());
    }
    return packages;
}

} // namespace

class OptionalPairsTest : public QObject {
    Q_OBJECT

private slots:
    void missingPairIsNamedWithItsPackage_data() {
        QTest::addColumn<Modes>("installed");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("failure");
        const Modes spanishOnly{"eng-spa"};
        QTest::newRow("all pairs, French") << allModes << "French"
                                           << "";
        QTest::newRow("Spanish only, Spanish") << spanishOnly << "Spanish"
                                               << "";
        QTest::newRow("Spanish only, Catalan")
            << spanishOnly << "Catalan"
            << "English → Catalan is not installed (package apertium-eng-cat).";
        QTest::newRow("Spanish only, Portuguese: both pairs of the way")
            << spanishOnly << "Portuguese"
            << "English → Portuguese is not installed (packages apertium-eng-cat and "
               "apertium-por-cat).";
        QTest::newRow("Catalan there, Italian not")
            << Modes{"eng-spa", "eng-cat"} << "Italian"
            << "English → Italian is not installed (package apertium-cat-ita).";
        QTest::newRow("nothing installed, Spanish")
            << Modes{} << "Spanish"
            << "English → Spanish is not installed (package apertium-eng-spa).";
        QTest::newRow("nothing installed, English needs no pair") << Modes{} << "English"
                                                                  << "";
    }

    void missingPairIsNamedWithItsPackage() {
        QFETCH(Modes, installed);
        QFETCH(QString, target);
        QFETCH(QString, failure);
        QCOMPARE(routeFailure(target, installed), failure);
        // A pair that is missing stays on offer, so that choosing it says what to install.
        QVERIFY(servedTargets().contains(target));
    }

    void listsEveryMissingPairOnce() {
        QCOMPARE(missingPairs(allModes), QStringList());
        QCOMPARE(missingPairs({"eng-spa"}),
                 QStringList({"English → Catalan is not installed (package apertium-eng-cat).",
                              "English → French is not installed (packages apertium-eng-cat and "
                              "apertium-fra-cat).",
                              "English → Italian is not installed (packages apertium-eng-cat and "
                              "apertium-cat-ita).",
                              "English → Portuguese is not installed (packages apertium-eng-cat "
                              "and apertium-por-cat)."}));
    }

    void namedPackagesAreTheOnesTheDebListsForThem() {
        // Depends brings English to Spanish; every other pair the engine can name is recommended.
        const QStringList depends = packageList(RUNTIME_PACKAGES);
        const QStringList recommends = packageList(RECOMMENDED_PACKAGES);
        QVERIFY(!depends.isEmpty() && !recommends.isEmpty());
        static const QRegularExpression package(QStringLiteral("apertium-[a-z]+-[a-z]+"));
        QStringList named;
        for (const QString& sentence : missingPairs({})) {
            for (const QRegularExpressionMatch& match : package.globalMatch(sentence))
                named.append(match.captured());
        }
        named.removeDuplicates();
        QCOMPARE(named.size(), 5);
        for (const QString& name : named) {
            const bool spanish = name == QStringLiteral("apertium-eng-spa");
            QVERIFY2((spanish ? depends : recommends).contains(name), qPrintable(name));
            QVERIFY2(!(spanish ? recommends : depends).contains(name), qPrintable(name));
        }
    }
};

QTEST_GUILESS_MAIN(OptionalPairsTest)
#include "optional_pairs_test.moc"
