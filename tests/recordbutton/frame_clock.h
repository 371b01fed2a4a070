#pragma once

#include <QAnimationDriver>
#include <QCoreApplication>

// Drives every animation of the thread by hand, with windows on screen: time only moves when a
// test steps it, from the moment the clock is made. Between frames, queued work runs (animations
// started by a handler join the next frame then), as it would in the event loop.
class FrameClock : public QAnimationDriver {
public:
    FrameClock() {
        install();
        start();
    }
    ~FrameClock() override { uninstall(); }

    qint64 elapsed() const override { return m_elapsed; }

    // Moves time on by `ms` in frames of at most `frame` ms.
    void step(int ms, int frame = 16) {
        QCoreApplication::processEvents();
        while (ms > 0) {
            const int slice = qMin(ms, frame);
            m_elapsed += slice;
            ms -= slice;
            advance();
            QCoreApplication::processEvents();
        }
    }

private:
    qint64 m_elapsed = 0;
};
