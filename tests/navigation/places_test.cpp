/*
 * Checks the rules that turn a place string into a screen, a link target into a new place, visits
 * into a history, and a failure value into the text shown for it. The tables feed plain strings
 * and JSON values straight to the functions, with no window or QML. Matching and link resolving
 * are tested as a chain, because a relative link starts from the base that matching returns.
 */
#include "ui/frame/navigation/screen_failure.h"
#include "ui/frame/navigation/history.h"
#include "ui/frame/navigation/places.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using places::Screen;
// Table cells are stored by meta type, so Screen is declared as one for addColumn and QFETCH. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(places::Screen)

class PlacesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs a slot once for each row that the slot with the same name plus "_data" adds, so
    // the two names must stay in step.
    void placeChoosesScreen_data();
    void placeChoosesScreen();
    void linkLeadsToPlace_data();
    void linkLeadsToPlace();
    void historyReplacesVisitToCurrentPlace();
    void failureMessage_data();
    void failureMessage();
};

void PlacesTest::placeChoosesScreen_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<Screen>("screen");
    QTest::addColumn<QString>("base");

    QTest::newRow("root") << "/" << Screen::Record << "/";
    QTest::newRow("empty") << "" << Screen::Record << "/";
    QTest::newRow("settings") << "/settings" << Screen::Settings << "/settings";
    QTest::newRow("letter case") << "/Settings" << Screen::Settings << "/Settings";
    // The base loses its trailing slashes but keeps the letters as typed: "/SETTINGS//" gives
    // "/SETTINGS".
    QTest::newRow("trailing slash") << "/settings/" << Screen::Settings << "/settings";
    QTest::newRow("trailing slashes") << "/SETTINGS//" << Screen::Settings << "/SETTINGS";
    // A place that matches nothing else shows the record screen with the base "/", not the place
    // itself. Relative links from "/abc" therefore start at the root.
    QTest::newRow("unknown") << "/abc" << Screen::Record << "/";
    QTest::newRow("below settings") << "/settings/settings" << Screen::Record << "/";
    QTest::newRow("settings as prefix") << "/settingsx" << Screen::Record << "/";
}

void PlacesTest::placeChoosesScreen() {
    QFETCH(QString, place);
    QFETCH(Screen, screen);
    QFETCH(QString, base);
    const places::Match match = places::match(place);
    QCOMPARE(match.screen, screen);
    QCOMPARE(match.base, base);
}

void PlacesTest::linkLeadsToPlace_data() {
    QTest::addColumn<QString>("shownPlace");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("leadsTo");
    QTest::addColumn<Screen>("shows");

    // The relative link "settings" from the screens of the three places it meets.
    QTest::newRow("record screen at /") << "/"
                                        << "settings"
                                        << "/settings" << Screen::Settings;
    // The base here is "/settings", so the target is appended to it, and the longer place falls
    // through to the record screen.
    QTest::newRow("settings screen") << "/settings"
                                     << "settings"
                                     << "/settings/settings" << Screen::Record;
    // The shown place has the base "/", so the same link gives "/settings" again instead of
    // growing by one more segment.
    QTest::newRow("record screen at /settings/settings") << "/settings/settings"
                                                         << "settings"
                                                         << "/settings" << Screen::Settings;

    QTest::newRow("absolute home") << "/settings"
                                   << "/"
                                   << "/" << Screen::Record;
    QTest::newRow("absolute keeps case") << "/abc"
                                         << "/Settings/"
                                         << "/Settings" << Screen::Settings;
    QTest::newRow("up one") << "/settings"
                            << ".."
                            << "/" << Screen::Record;
    // At the root there is nothing left for ".." to remove, so both are dropped and "settings" is
    // added to "/".
    QTest::newRow("up past the root") << "/"
                                      << "../../settings"
                                      << "/settings" << Screen::Settings;
    QTest::newRow("dot and empty segments") << "/"
                                            << "./settings//"
                                            << "/settings" << Screen::Settings;
}

void PlacesTest::linkLeadsToPlace() {
    QFETCH(QString, shownPlace);
    QFETCH(QString, target);
    QFETCH(QString, leadsTo);
    QFETCH(Screen, shows);
    // The target is resolved against the matched base, not against the shown place; the two differ
    // for unknown places.
    const QString place = places::resolve(target, places::match(shownPlace).base);
    QCOMPARE(place, leadsTo);
    QCOMPARE(places::match(place).screen, shows);
}

void PlacesTest::historyReplacesVisitToCurrentPlace() {
    History history;
    // A new history already holds "/", so visiting "/" replaces that entry and the size stays 1.
    QCOMPARE(history.current(), QStringLiteral("/"));
    history.visit("/");
    QCOMPARE(history.size(), 1);

    // The second visit to "/settings" adds nothing, which leaves "/", "/settings" and
    // "/settings/settings".
    history.visit("/settings");
    history.visit("/settings");
    history.visit("/settings/settings");
    QCOMPARE(history.size(), 3);
    QVERIFY(history.back());
    QCOMPARE(history.current(), QStringLiteral("/settings"));
    QVERIFY(history.back());
    // At the oldest entry back() returns false and the current place stays as it was.
    QVERIFY(!history.back());
    QCOMPARE(history.current(), QStringLiteral("/"));
    QVERIFY(history.forward());
    QCOMPARE(history.current(), QStringLiteral("/settings"));

    // A visit from the middle drops the places ahead.
    history.visit("/abc");
    // One place was dropped and one added, so the size is 3 as before; only the failing forward()
    // shows that "/settings/settings" is gone.
    QCOMPARE(history.size(), 3);
    QVERIFY(!history.forward());
    QVERIFY(history.back());
    QCOMPARE(history.current(), QStringLiteral("/settings"));
}

void PlacesTest::failureMessage_data() {
    QTest::addColumn<QJsonValue>("failure");
    QTest::addColumn<QString>("message");

    // Undefined stands for no failure and gives an empty message, unlike JSON null below, which is
    // written out as a value.
    QTest::newRow("no value") << QJsonValue(QJsonValue::Undefined) << QString();
    QTest::newRow("plain error") << QJsonValue(QJsonObject())
                                 << "Sorry, an unexpected error has occurred {}  .";
    QTest::newRow("fields")
        << QJsonValue(QJsonObject{{"code", 5}, {"where", "tå"}})
        << "Sorry, an unexpected error has occurred {\"code\":5,\"where\":\"tå\"}  .";
    // A bare string is written as JSON too, so it keeps its quotation marks.
    QTest::newRow("text") << QJsonValue("boom")
                          << "Sorry, an unexpected error has occurred \"boom\"  .";
    QTest::newRow("null") << QJsonValue(QJsonValue::Null)
                          << "Sorry, an unexpected error has occurred null  .";
}

void PlacesTest::failureMessage() {
    QFETCH(QJsonValue, failure);
    QFETCH(QString, message);
    // The leading :: picks the free function; without it the name would find this slot, which
    // takes no arguments.
    QCOMPARE(::failureMessage(failure), message);
}

QTEST_APPLESS_MAIN(PlacesTest)
#include "places_test.moc"
