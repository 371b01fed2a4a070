#pragma once

#include <QAbstractAnimation>
#include <QAnimationDriver>
#include <QCoreApplication>

// Drives every animation of the thread by hand, so a test can look at a motion at exact moments,
// with or without windows on screen.
class SteppedClock : public QAnimationDriver {
public:
    // Qt's animation timer adds the real time it spent idle to its first frame after a start. A
    // clock that keeps one animation running from the outset takes that gap before any test's
    // animation exists, so every frame after it is exactly as long as the clock says.
    SteppedClock() {
        install();
        m_keeper.start();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        advance();
    }
    ~SteppedClock() override {
        m_keeper.stop();
        uninstall();
    }

    qint64 elapsed() const override { return m_elapsed; }

    // Moves time on by `ms` in frames of at most `frame` ms, as a display would. Queued work runs
    // before each frame, as in the event loop: animations started since the last frame join at
    // the first one (Qt registers them through posted events), and windows get to draw.
    void step(int ms, int frame = 16) {
        while (ms > 0) {
            QCoreApplication::processEvents();
            const int slice = qMin(ms, frame);
            m_elapsed += slice;
            ms -= slice;
            advance();
        }
    }

private:
    class Keeper : public QAbstractAnimation {
    public:
        int duration() const override { return -1; }

    protected:
        void updateCurrentTime(int) override {}
    };

    qint64 m_elapsed = 0;
    Keeper m_keeper;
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
