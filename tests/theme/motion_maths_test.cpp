/*
 * Checks the closed-form spring solution and the named easing curves by numbers alone, with no
 * clock or window. One test compares spring::evolve with a fine numerical integration of the same
 * motion; two more look at whether that motion has settled after 5 s and whether it passes its
 * target on the way. Displacement is measured from the target, so 0 is the place of rest.
 */
#include "ui/theme/curves.h"
#include "ui/theme/spring_math.h"

#include <QTest>
#include <cmath>

namespace {

// Reference: the spring's equation of motion integrated step by step (classic Runge-Kutta).
spring::State integrate(const spring::Parameters& p, spring::State s, double seconds) {
    // A step lasts about 10 µs, so 0.1 s takes some 10000 of them. A time shorter than one step
    // gives a count of 0.
    const int steps = int(seconds * 100000);
    // Dividing by the whole count makes the steps add up to the full time even where the cast has
    // cut off a fraction.
    const double h = seconds / steps;
    auto accel = [&](double x, double v) { return (-p.stiffness * x - p.damping * v) / p.mass; };
    for (int i = 0; i < steps; ++i) {
        const double x = s.displacement, v = s.velocity;
        // Each k pair is the slope at a trial point reached with the pair before it. Position and
        // velocity depend on each other, so both slopes must be taken from the same x and v, read
        // before the state changes.
        const double k1x = v, k1v = accel(x, v);
        const double k2x = v + h / 2 * k1v, k2v = accel(x + h / 2 * k1x, v + h / 2 * k1v);
        const double k3x = v + h / 2 * k2v, k3v = accel(x + h / 2 * k2x, v + h / 2 * k2v);
        const double k4x = v + h * k3v, k4v = accel(x + h * k3x, v + h * k3v);
        s.displacement += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
        s.velocity += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    }
    return s;
}

// Critical damping is 2 × sqrt(stiffness × mass), here about 46.9 with a mass of 1. With less, a
// spring swings past its target; with more, it creeps there.
const double criticalFor550 = 2 * std::sqrt(550.0);

} // namespace

class MotionMathsTest : public QObject {
    Q_OBJECT

private slots:
    void springs_data() {
        QTest::addColumn<double>("stiffness");
        QTest::addColumn<double>("damping");
        QTest::addColumn<double>("mass");
        QTest::addColumn<double>("displacement");
        QTest::addColumn<double>("velocity");
        QTest::newRow("scale, underdamped") << 550.0 << 30.0 << 1.0 << -0.07 << 0.0;
        QTest::newRow("offset, moving away") << 500.0 << 25.0 << 1.0 << 5.0 << 40.0;
        QTest::newRow("scale to 0, critical") << 550.0 << criticalFor550 << 1.0 << 1.0 << 0.0;
        QTest::newRow("press, bouncy") << 300.0 << 10.0 << 1.0 << 0.1 << -2.0;
        // Critical damping is 2 × sqrt(100 × 2) = 28.3 here, so 40 lies above it.
        QTest::newRow("overdamped, heavy") << 100.0 << 40.0 << 2.0 << -30.0 << 5.0;
        QTest::newRow("only stiffness given") << 100.0 << 10.0 << 1.0 << 1.0 << 0.0;
    }

    // The closed form follows the equation of motion, position and velocity alike.
    void springs() {
        QFETCH(double, stiffness);
        QFETCH(double, damping);
        QFETCH(double, mass);
        QFETCH(double, displacement);
        QFETCH(double, velocity);
        const spring::Parameters p{stiffness, damping, mass};
        const spring::State start{displacement, velocity};
        for (double t : {0.0, 0.016, 0.1, 0.35}) {
            const auto exact = spring::evolve(p, start, t);
            // At 0 s integrate would divide by a step count of 0, so the start itself is the
            // reference.
            const auto stepped = t == 0 ? start : integrate(p, start, t);
            QVERIFY2(std::abs(exact.displacement - stepped.displacement) < 1e-7,
                     qPrintable(QString("position at %1 s: %2 vs %3")
                                    .arg(t)
                                    .arg(exact.displacement)
                                    .arg(stepped.displacement)));
            QVERIFY2(std::abs(exact.velocity - stepped.velocity) < 1e-5,
                     qPrintable(QString("velocity at %1 s").arg(t)));
        }
    }

    // Every spring comes to rest at its target within a few seconds.
    void springsSettle_data() { springs_data(); }
    void springsSettle() {
        QFETCH(double, stiffness);
        QFETCH(double, damping);
        QFETCH(double, mass);
        QFETCH(double, displacement);
        QFETCH(double, velocity);
        // The slowest row is the overdamped one: its slow part fades as exp(-2.93 t), leaving
        // about 1.6e-5 of the initial 30 after 5 s, far below both limits.
        const auto end = spring::evolve({stiffness, damping, mass}, {displacement, velocity}, 5);
        QVERIFY(spring::atRest(end, 1e-3, 1e-2));
    }

    void noOvershootWhenDampedEnough_data() {
        QTest::addColumn<double>("stiffness");
        QTest::addColumn<double>("damping");
        QTest::addColumn<double>("mass");
        QTest::addColumn<bool>("overshoots");
        QTest::newRow("scale to 0, critical") << 550.0 << criticalFor550 << 1.0 << false;
        // The mass counts too: 200 × 3 = 600 stands under the root.
        QTest::newRow("critical, mass 3") << 200.0 << 2 * std::sqrt(600.0) << 3.0 << false;
        QTest::newRow("overdamped") << 500.0 << 80.0 << 1.0 << false;
        QTest::newRow("default scale is underdamped") << 550.0 << 30.0 << 1.0 << true;
        // 40 against 46.9 still dips about 0.006 past the target, far more than the 1e-6 allowed
        // for rounding below.
        QTest::newRow("just under critical") << 550.0 << 40.0 << 1.0 << true;
    }

    // Released from rest, a spring damped at least critically never passes its target (a scale
    // going to 0 never turns negative); one damped less does.
    void noOvershootWhenDampedEnough() {
        QFETCH(double, stiffness);
        QFETCH(double, damping);
        QFETCH(double, mass);
        QFETCH(bool, overshoots);
        const spring::Parameters p{stiffness, damping, mass};
        double lowest = 1;
        double previous = 1;
        bool monotonic = true;
        for (int ms = 1; ms <= 3000; ++ms) {
            // Every sample is worked out afresh from the release at 1 with no speed, so errors do
            // not build up over the 3000 samples.
            const double x = spring::evolve(p, {1, 0}, ms / 1000.0).displacement;
            lowest = std::min(lowest, x);
            monotonic = monotonic && x <= previous;
            previous = x;
        }
        QCOMPARE(lowest < -1e-6, overshoots);
        // A spring that passes its target has to turn back towards it, so its displacement rises
        // again at some point; one that does not must fall or stay level at every sample.
        QCOMPARE(monotonic, !overshoots);
    }

    void curves_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        // Values of the standard CSS timing functions.
        QTest::newRow("ease at half") << "ease" << 0.5 << 0.8024;
        QTest::newRow("ease-in-out at half") << "ease-in-out" << 0.5 << 0.5;
        QTest::newRow("ease-out at a quarter") << "ease-out" << 0.25 << 0.3781;
        QTest::newRow("ease-in at a quarter") << "ease-in" << 0.25 << 0.0935;
        QTest::newRow("colour-change at half") << "colour-change" << 0.5 << 0.7756;
        QTest::newRow("linear") << "linear" << 0.3 << 0.3;
        QTest::newRow("unknown name falls back to linear") << "bouncy" << 0.3 << 0.3;
    }
    void curves() {
        QFETCH(QString, name);
        QFETCH(double, x);
        QFETCH(double, y);
        // The table's values are rounded to four decimals, well within this tolerance.
        QVERIFY(std::abs(curves::easing(name).valueForProgress(x) - y) < 1e-3);
    }
};

QTEST_APPLESS_MAIN(MotionMathsTest)
#include "motion_maths_test.moc"
