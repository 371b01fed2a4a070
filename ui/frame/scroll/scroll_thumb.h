#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The scroll bar's thumb for QML: set the track length and the area's sizes and offset, read
// the thumb's length and position.
class ScrollThumb : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double track MEMBER m_track NOTIFY changed)
    Q_PROPERTY(double viewportHeight MEMBER m_viewport NOTIFY changed)
    Q_PROPERTY(double contentHeight MEMBER m_content NOTIFY changed)
    Q_PROPERTY(double contentY MEMBER m_offset NOTIFY changed)
    Q_PROPERTY(double length READ length NOTIFY changed)
    Q_PROPERTY(double position READ position NOTIFY changed)

public:
    using QObject::QObject;

    double length() const;
    double position() const;

    // The content offset that keeps the point `grab` below the thumb's top under a pointer at
    // `pointer` on the track.
    Q_INVOKABLE double contentYFor(double pointer, double grab) const;

signals:
    void changed();

private:
    double m_track = 0;
    double m_viewport = 0;
    double m_content = 0;
    double m_offset = 0;
};
