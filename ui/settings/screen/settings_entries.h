#pragma once

#include "preferences/audio_device.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// Turns the stored lists into the entries that the settings screen's pickers take: {value, text}
// maps, a device's identifier and label, in list order after the entry of no choice (value "").
// A device listed without an identifier is left out, as it cannot be told from no choice.
class SettingsEntries : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // "System default", then each microphone.
    Q_INVOKABLE static QVariantList microphones(const QList<AudioDevice>& microphones);
    // "No monitor", then each playback device.
    Q_INVOKABLE static QVariantList monitors(const QList<AudioDevice>& devices);
    // "System default", then each playback device.
    Q_INVOKABLE static QVariantList outputs(const QList<AudioDevice>& devices);
};
