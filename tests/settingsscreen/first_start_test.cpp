// The language pair before the user has chosen one: taken from the system's language and what
// the service offers, never stored, and given up for good once the user chooses.
#include "preferences/first_start_languages.h"
#include "preferences/preferences.h"
#include "service/language_defaults.h"
#include "service/translation_service.h"
#include "tests/routing/memory_storage.h"
#include "tests/service/scripted_spaces.h"

#include <QSignalSpy>
#include <QTest>

using first_start::LanguagePair;

namespace {
const QStringList offline{"English"};
const QStringList offlineTargets{"Catalan", "English",    "French",
                                 "Italian", "Portuguese", "Spanish"};
} // namespace

class FirstStartTest : public QObject {
    Q_OBJECT

private slots:
    void pair_data() {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        const QStringList all{"English", "French", "German", "Japanese", "Spanish"};
        QTest::newRow("offline engine, English system")
            << "English" << offline << offlineTargets << "English"
            << "Spanish";
        QTest::newRow("offline engine, Spanish system: it hears English only")
            << "Spanish" << offline << offlineTargets << "English"
            << "Spanish";
        QTest::newRow("offline engine, German system: German is no target")
            << "German" << offline << offlineTargets << "English"
            << "Spanish";
        QTest::newRow("offline engine, C locale") << "" << offline << offlineTargets << "English"
                                                  << "Spanish";
        QTest::newRow("Japanese system, a Space with Japanese")
            << "Japanese" << all << all << "Japanese"
            << "English";
        QTest::newRow("French system, no English target")
            << "French" << all << QStringList{"French", "German"} << "French"
            << "German";
        QTest::newRow("no English source: the first offered")
            << "" << QStringList{"Hindi", "Tamil"} << QStringList{"English"} << "Hindi"
            << "English";
        QTest::newRow("none of the preferred targets")
            << "English" << offline << QStringList{"English", "Welsh"} << "English"
            << "Welsh";
        QTest::newRow("only the source itself") << "English" << offline << offline << "English"
                                                << "English";
    }
    void pair() {
        QFETCH(QString, system);
        QFETCH(QStringList, sources);
        QFETCH(QStringList, targets);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QCOMPARE(first_start::languages(system, sources, targets), (LanguagePair{from, to}));
    }

    void systemLanguageNames_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("name");
        QTest::newRow("Spanish") << "es_ES"
                                 << "Spanish";
        QTest::newRow("Brazilian Portuguese") << "pt_BR"
                                              << "Portuguese";
        QTest::newRow("Chinese") << "zh_CN"
                                 << "Mandarin Chinese";
        QTest::newRow("Bokmål") << "nb_NO"
                                << "Norwegian Bokmål";
        QTest::newRow("C") << "C"
                           << "";
    }
    void systemLanguageNames() {
        QFETCH(QString, locale);
        QFETCH(QString, name);
        QCOMPARE(first_start::languageName(QLocale(locale)), name);
    }

    // With nothing stored, the pair is not English → English and nothing is written; the
    // service's offer moves it; a choice of the user's holds from then on, also at the next start.
    void defaultsAreNeverStoredAndYieldToAChoice() {
        auto storage = std::make_unique<MemoryStorage>();
        const MemoryStorage::View stored = storage->view();
        Preferences preferences(std::move(storage));
        QVERIFY(preferences.fromLanguage() != preferences.toLanguage());
        QVERIFY(!preferences.fromLanguageChosen() && !preferences.toLanguageChosen());

        QSignalSpy toChanged(&preferences, &Preferences::toLanguageChanged);
        preferences.setLanguageDefaults("English", "French");
        QCOMPARE(preferences.toLanguage(), "French");
        QCOMPARE(toChanged.size(), 1);
        QVERIFY(!stored.contains("fromlang") && !stored.contains("tolang"));

        preferences.updateToLanguage("German");
        preferences.setLanguageDefaults("Spanish", "Italian");
        QCOMPARE(preferences.fromLanguage(), "Spanish");
        QCOMPARE(preferences.toLanguage(), "German");
        QCOMPARE(stored.value("tolang"), "\"German\"");
        QVERIFY(!stored.contains("fromlang"));

        Preferences restarted(std::make_unique<MemoryStorage>(
            QHash<QString, QString>{{"fromlang", "\"English\""}, {"tolang", "\"English\""}}));
        restarted.setLanguageDefaults("English", "Spanish");
        QCOMPARE(restarted.toLanguage(), "English");
    }

    // A service whose languages are learnt moves the defaults to a pair it offers.
    void followsTheServicesOffer() {
        TestServer space;
        scripted_spaces::serveEndpoint(space, "/s2st", 3, QJsonArray{"Hindi", "Tamil"},
                                       QJsonArray{"English", "Hindi"});
        Preferences preferences(std::make_unique<MemoryStorage>());
        TranslationService service(nullptr);
        service.setTarget({space.address(), nullptr, {}});
        followLanguageDefaults(service, preferences);
        QTRY_COMPARE(preferences.fromLanguage(), "Hindi");
        QCOMPARE(preferences.toLanguage(), "English");
    }
};

QTEST_GUILESS_MAIN(FirstStartTest)
#include "first_start_test.moc"
