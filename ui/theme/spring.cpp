#include "ui/theme/spring.h"

#include <QQmlProperty>
#include <cmath>

// Drives a Spring from the animation timer, so it moves in step with every other animation of
// the window.
class SpringClock : public QAbstractAnimation {
public:
    explicit SpringClock(Spring* spring) : QAbstractAnimation(spring), m_spring(spring) {}
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int currentTime) override { m_spring->advance(currentTime); }

private:
    Spring* m_spring;
};

Spring::Spring(QObject* parent) : QObject(parent), m_clock(new SpringClock(this)) {
    connect(m_clock, &QAbstractAnimation::stateChanged, this, &Spring::runningChanged);
}

Spring::~Spring() {
    m_clock->stop();
}

bool Spring::running() const {
    return m_clock->state() == QAbstractAnimation::Running;
}

void Spring::setTo(double to) {
    if (to == m_to)
        return;
    m_to = to;
    emit toChanged();
    if (m_complete)
        restart();
}

void Spring::setTarget(QObject* target) {
    if (target == m_target)
        return;
    m_target = target;
    emit targetChanged();
}

void Spring::setTargetProperty(const QString& property) {
    if (property == m_property)
        return;
    m_property = property;
    emit targetChanged();
}

void Spring::componentComplete() {
    m_complete = true;
    bool ok = false;
    const double current = targetValue(&ok);
    // Like a Behavior, the first value is not animated: a free spring starts at rest at `to`,
    // a driven property keeps the value it was given.
    setState(ok ? current : m_to, 0, false);
}

double Spring::targetValue(bool* ok) const {
    *ok = false;
    if (!m_target || m_property.isEmpty())
        return 0;
    return QQmlProperty(m_target, m_property).read().toDouble(ok);
}

void Spring::start() {
    bool ok = false;
    const double current = targetValue(&ok);
    // Keep the velocity only when the property is still where this spring put it.
    if (ok && current != m_value)
        setState(current, 0, false);
    restart();
}

void Spring::stop() {
    m_clock->stop();
}

void Spring::restart() {
    m_origin = {m_value - m_to, m_velocity};
    if (spring::atRest(m_origin, m_restDelta, m_restSpeed)) {
        m_clock->stop();
        setState(m_to, 0);
        emit settled();
        return;
    }
    // Restarting resets the clock's elapsed time, which is what the closed form measures from.
    m_clock->stop();
    m_clock->start();
}

void Spring::advance(int elapsedMs) {
    if (m_stiffness <= 0 || m_mass <= 0 || m_damping < 0) {
        qWarning("Spring: stiffness and mass must be positive and damping not negative");
        m_clock->stop();
        setState(m_to, 0);
        return;
    }
    const spring::State now =
        spring::evolve({m_stiffness, m_damping, m_mass}, m_origin, elapsedMs / 1000.0);
    if (spring::atRest(now, m_restDelta, m_restSpeed)) {
        m_clock->stop();
        setState(m_to, 0);
        emit settled();
        return;
    }
    setState(m_to + now.displacement, now.velocity);
}

void Spring::setState(double value, double velocity, bool writeTarget) {
    m_velocity = velocity;
    if (value != m_value) {
        m_value = value;
        if (writeTarget && m_target && !m_property.isEmpty())
            QQmlProperty(m_target, m_property).write(value);
    }
    emit valueChanged();
}
