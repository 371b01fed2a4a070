#pragma once

#include "audio_device.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// Turns the stored lists into the entries that the settings screen's pickers take.
class SettingsEntries : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // One {value, text} entry per playback device: its identifier and its label, in list order.
    Q_INVOKABLE static QVariantList devices(const QList<AudioDevice>& devices);
};
