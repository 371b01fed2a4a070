#include "src/engine_setup.h"
#include "tests/theme/stepped_clock.h"
#include "ui/program/engine_parts.h"
#include "ui/theme/spring_math.h"
#include "ui/theme/theme.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

std::unique_ptr<QObject> create(QQmlEngine& engine, const QByteArray& qml) {
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Zarnu.Theme\n" + qml, QUrl("qrc:/test.qml"));
    std::unique_ptr<QObject> object(component.create());
    if (!object)
        qWarning() << component.errors();
    return object;
}

double number(QObject* object, const char* name) {
    return object->property(name).toDouble();
}

} // namespace

// The theme as QML screens use it: the typeface, the spring, the keyframes.
class ThemeQmlTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { engine_parts::give(m_engine, &m_theme); }
    void init() {
        // Any warning from QML (a bad binding, a missing target) is a fault here.
        QTest::failOnWarning(QRegularExpression(".*"));
        prepareEngine(m_engine);
    }

    void robotoIsTheDefaultFont() {
        QVERIFY(Theme::loadFonts());
        const QFont font = QGuiApplication::font();
        QCOMPARE(font.family(), QStringLiteral("Roboto"));
        QCOMPARE(font.pixelSize(), 16);
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("Roboto"));
        auto text = create(m_engine, "Text { text: 'ZARNU' }");
        QVERIFY(text);
        QCOMPARE(text->property("font").value<QFont>().family(), QStringLiteral("Roboto"));
    }

    void frameColoursFollowTheDarkFlag() {
        auto probe = create(m_engine, "QtObject { property color text: Theme.textColor;"
                                      " property color back: Theme.backgroundColor }");
        QVERIFY(probe);
        QCOMPARE(probe->property("text").value<QColor>().name(), "#ffffff");
        QCOMPARE(probe->property("back").value<QColor>().name(), "#0d0c0e");
        m_theme.setDark(false);
        QCOMPARE(probe->property("text").value<QColor>().name(), "#181519");
        QCOMPARE(probe->property("back").value<QColor>().name(), "#faffff");
        m_theme.setDark(true);
    }

    // An engine given no theme has a dark one of its own, which the given theme does not sway.
    void engineWithoutAThemeHasItsOwnDarkOne() {
        QQmlEngine bare;
        prepareEngine(bare);
        auto probe = create(bare, "QtObject { property bool dark: Theme.dark }");
        QVERIFY(probe);
        QCOMPARE(probe->property("dark").toBool(), true);
        m_theme.setDark(false);
        QCOMPARE(probe->property("dark").toBool(), true);
        m_theme.setDark(true);
    }

    // A free spring starts at rest at `to`, follows a change of `to` as the closed form says,
    // and comes to rest exactly there.
    void springFollowsItsTarget() {
        SteppedClock clock;
        auto spring = create(m_engine, "Spring { to: 1; stiffness: 550; damping: 30 }");
        QVERIFY(spring);
        QCOMPARE(number(spring.get(), "value"), 1.0);
        QSignalSpy settled(spring.get(), SIGNAL(settled()));

        spring->setProperty("to", 0.5);
        QVERIFY(spring->property("running").toBool());
        clock.step(96);
        const double expected = 0.5 + spring::evolve({550, 30, 1}, {0.5, 0}, 0.096).displacement;
        QVERIFY(std::abs(number(spring.get(), "value") - expected) < 1e-9);

        clock.step(2000);
        QCOMPARE(number(spring.get(), "value"), 0.5);
        QVERIFY(!spring->property("running").toBool());
        QCOMPARE(settled.count(), 1);
    }

    // Changing `to` mid-flight carries on from the same place at the same speed.
    void springRetargetsSmoothly() {
        SteppedClock clock;
        auto spring = create(m_engine, "Spring { to: 0; stiffness: 500; damping: 25 }");
        QVERIFY(spring);
        spring->setProperty("to", 50);
        clock.step(64);
        const double value = number(spring.get(), "value");
        const double velocity = number(spring.get(), "velocity");
        QVERIFY(value > 0 && velocity > 0);
        spring->setProperty("to", -5);
        QCOMPARE(number(spring.get(), "value"), value);
        QCOMPARE(number(spring.get(), "velocity"), velocity);
        clock.step(16);
        QVERIFY(number(spring.get(), "value") > value); // still moving the old way
        clock.step(3000);
        QCOMPARE(number(spring.get(), "value"), -5.0);
    }

    // A spring driving a property starts from wherever something else left it.
    void springDrivesATargetProperty() {
        SteppedClock clock;
        auto item = create(m_engine, "Item { id: root; property alias spring: s;"
                                     " Spring { id: s; target: root; property: 'scale';"
                                     " to: 1; stiffness: 550; damping: 30 } }");
        QVERIFY(item);
        auto spring = item->property("spring").value<QObject*>();
        QCOMPARE(number(item.get(), "scale"), 1.0);

        item->setProperty("scale", 1.07); // as a timed hover animation would
        QMetaObject::invokeMethod(spring, "start");
        clock.step(32);
        const double early = number(item.get(), "scale");
        QVERIFY2(early < 1.07 && early > 1.0, qPrintable(QString::number(early)));
        clock.step(2000);
        QCOMPARE(number(item.get(), "scale"), 1.0);
    }

    void spinTurnsOncePerSecond() {
        SteppedClock clock;
        auto item = create(m_engine, "Item { id: root; Spin { target: root; running: true } }");
        QVERIFY(item);
        // QML's animations join the clock one frame (here 1 ms, 0.36 degrees) after they start.
        clock.step(250, 1);
        QVERIFY(std::abs(number(item.get(), "rotation") - 90) <= 0.36);
        const double quarter = number(item.get(), "rotation");
        clock.step(1000, 1);
        QCOMPARE(number(item.get(), "rotation"), quarter);
    }

    void slowTurnsBackAndForth_data() {
        QTest::addColumn<int>("ms");
        QTest::addColumn<double>("rotation");
        auto easeOut = [](double x) { return bezierAt(0, 0, 0.58, 1, x); };
        auto easeIn = [](double x) { return bezierAt(0.42, 0, 1, 1, x); };
        // First cycle: out and back, each half easing out (fast start).
        QTest::newRow("first turn, 1 s") << 1000 << 360 * easeOut(0.2);
        QTest::newRow("first return, 6 s") << 6000 << 360 * (1 - easeOut(0.2));
        // Second cycle, played backwards: each half eases in (slow start).
        QTest::newRow("second turn, 11 s") << 11000 << 360 * easeIn(0.2);
        QTest::newRow("second return, 16 s") << 16000 << 360 * (1 - easeIn(0.2));
        // Third cycle is a first one again.
        QTest::newRow("third turn, 21 s") << 21000 << 360 * easeOut(0.2);
    }
    void slowTurnsBackAndForth() {
        QFETCH(int, ms);
        QFETCH(double, rotation);
        SteppedClock clock;
        auto item = create(m_engine, "Item { id: root; Slow { target: root; running: true } }");
        QVERIFY(item);
        clock.step(ms, 1);
        QVERIFY2(
            std::abs(number(item.get(), "rotation") - rotation) < 0.5,
            qPrintable(
                QString("%1 instead of %2").arg(number(item.get(), "rotation")).arg(rotation)));
    }

    // "enter" runs from the given start values to the element's own state; "exit" the other way;
    // values not given stay put.
    void enterAndExit() {
        SteppedClock clock;
        auto item = create(m_engine, R"(Item {
            id: root
            property alias enter: enter
            property alias exit: exit
            property alias shift: shift
            transform: Translate { id: shift }
            Enter { id: enter; target: root; shift: shift; opacity: 0; y: -50; scale: 0.5 }
            Exit { id: exit; target: root; shift: shift; opacity: 0; x: 20 }
        })");
        QVERIFY(item);
        auto shift = item->property("shift").value<QObject*>();
        QMetaObject::invokeMethod(item->property("enter").value<QObject*>(), "start");
        QCOMPARE(number(item.get(), "opacity"), 0.0);
        QCOMPARE(number(shift, "y"), -50.0);
        // Half way, give or take the 1 ms frame by which the animation joins the clock late.
        clock.step(75, 1);
        const double early = bezierAt(0.25, 0.1, 0.25, 1, 74.0 / 150);
        const double eased = bezierAt(0.25, 0.1, 0.25, 1, 0.5);
        const double scale = number(item.get(), "scale");
        QVERIFY2(scale >= 0.5 + 0.5 * early - 1e-6 && scale <= 0.5 + 0.5 * eased + 1e-6,
                 qPrintable(QString::number(scale)));
        const double y = number(shift, "y");
        QVERIFY2(y >= -50 + 50 * early - 1e-6 && y <= -50 + 50 * eased + 1e-6,
                 qPrintable(QString::number(y)));
        clock.step(100);
        QCOMPARE(number(item.get(), "opacity"), 1.0);
        QCOMPARE(number(item.get(), "scale"), 1.0);
        QCOMPARE(number(shift, "y"), 0.0);

        QMetaObject::invokeMethod(item->property("exit").value<QObject*>(), "start");
        clock.step(200);
        QCOMPARE(number(item.get(), "opacity"), 0.0);
        QCOMPARE(number(shift, "x"), 20.0);
        QCOMPARE(number(item.get(), "scale"), 1.0);
        QCOMPARE(number(shift, "y"), 0.0);
    }

    void enterWithoutShiftIsQuiet() {
        SteppedClock clock;
        auto item = create(m_engine,
                           "Item { id: root; Enter { target: root; opacity: 0; running: true } }");
        QVERIFY(item);
        clock.step(200);
        QCOMPARE(number(item.get(), "opacity"), 1.0);
    }

private:
    // Given to the engine as QML's Theme; it outlives the engine.
    Theme m_theme;
    QQmlEngine m_engine;
};

QTEST_MAIN(ThemeQmlTest)
#include "theme_qml_test.moc"
