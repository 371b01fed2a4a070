#pragma once

#include <QAnimationDriver>
#include <QCoreApplication>

// Drives every animation of the thread by hand, so a test can look at a motion at exact moments.
class SteppedClock : public QAnimationDriver {
public:
    SteppedClock() { install(); }
    ~SteppedClock() override { uninstall(); }

    qint64 elapsed() const override { return m_elapsed; }

    // Moves time on by `ms` in frames of at most `frame` ms, as a display would. Animations
    // started since the last frame join at the first one: Qt registers them through posted
    // events, which are delivered first.
    void step(int ms, int frame = 16) {
        while (ms > 0) {
            QCoreApplication::sendPostedEvents();
            const int slice = qMin(ms, frame);
            m_elapsed += slice;
            ms -= slice;
            advance();
        }
    }

private:
    qint64 m_elapsed = 0;
};

// An independent cubic Bézier from (0, 0) to (1, 1): the curve's height where it is at `x`.
inline double bezierAt(double x1, double y1, double x2, double y2, double x) {
    auto along = [](double a, double b, double t) {
        return 3 * (1 - t) * (1 - t) * t * a + 3 * (1 - t) * t * t * b + t * t * t;
    };
    double low = 0, high = 1;
    for (int i = 0; i < 60; ++i) {
        const double t = (low + high) / 2;
        (along(x1, x2, t) < x ? low : high) = t;
    }
    return along(y1, y2, (low + high) / 2);
}
