#pragma once

#include "ui/theme/spring_math.h"

#include <QAbstractAnimation>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

class SpringClock;

// A value that follows `to` with the motion of a damped spring. Bind a property to `value`, or
// name a `target` and `property` for the spring to drive directly:
//
//     Spring { id: lift; to: hovered ? -5 : 0; stiffness: 500; damping: 25 }
//     y: lift.value
//
//     Spring { id: settle; target: face; property: "scale"; to: 1; stiffness: 550; damping: 30 }
//     onExited: settle.start()
//
// A change of `to` starts the motion from where the value is, keeping its velocity. With a
// target, start() first takes up the property's current value, so a spring can carry on from
// wherever a timed animation left the property.
class Spring : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(double to READ to WRITE setTo NOTIFY toChanged)
    Q_PROPERTY(double value READ value NOTIFY valueChanged)
    Q_PROPERTY(double velocity READ velocity NOTIFY valueChanged)
    Q_PROPERTY(double stiffness MEMBER m_stiffness NOTIFY parametersChanged)
    Q_PROPERTY(double damping MEMBER m_damping NOTIFY parametersChanged)
    Q_PROPERTY(double mass MEMBER m_mass NOTIFY parametersChanged)
    Q_PROPERTY(double restDelta MEMBER m_restDelta NOTIFY parametersChanged)
    Q_PROPERTY(double restSpeed MEMBER m_restSpeed NOTIFY parametersChanged)
    Q_PROPERTY(QObject* target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(QString property READ targetProperty WRITE setTargetProperty NOTIFY targetChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    explicit Spring(QObject* parent = nullptr);
    ~Spring() override;

    double to() const { return m_to; }
    void setTo(double to);
    double value() const { return m_value; }
    double velocity() const { return m_velocity; }
    QObject* target() const { return m_target; }
    void setTarget(QObject* target);
    QString targetProperty() const { return m_property; }
    void setTargetProperty(const QString& property);
    bool running() const;

    // Moves towards `to` from the current value (the target property's, when there is one).
    Q_INVOKABLE void start();
    // Stops where the value is.
    Q_INVOKABLE void stop();

    void classBegin() override {}
    void componentComplete() override;

    // Advances the motion to `elapsedMs` since it last started; called by the animation clock.
    void advance(int elapsedMs);

signals:
    void toChanged();
    void valueChanged();
    void parametersChanged();
    void targetChanged();
    void runningChanged();
    // The value has come to rest at `to`.
    void settled();

private:
    // Takes up a new value; `writeTarget` is false when the value came from the target.
    void setState(double value, double velocity, bool writeTarget = true);
    double targetValue(bool* ok) const;
    void restart();

    // Mass 1 and damping 10 unless given.
    double m_stiffness = 100;
    double m_damping = 10;
    double m_mass = 1;
    double m_to = 0;
    double m_value = 0;
    double m_velocity = 0;
    double m_restDelta = 0.001;
    double m_restSpeed = 0.01;
    spring::State m_origin;
    QPointer<QObject> m_target;
    QString m_property;
    bool m_complete = false;
    SpringClock* m_clock;
};
