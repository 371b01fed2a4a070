#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One playback device or microphone as the platform reports it.
struct AudioDevice {
    Q_GADGET
    Q_PROPERTY(QString deviceId MEMBER deviceId)
    Q_PROPERTY(QString label MEMBER label)

public:
    // The platform's identifier of the device, stable across restarts.
    QString deviceId;
    // The human-readable name; empty when the platform gives none.
    QString label;

    bool operator==(const AudioDevice&) const = default;
};
