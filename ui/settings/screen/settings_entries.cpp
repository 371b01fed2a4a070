#include "settings_entries.h"

QVariantList SettingsEntries::devices(const QList<AudioDevice>& devices) {
    QVariantList entries;
    entries.reserve(devices.size());
    for (const AudioDevice& device : devices)
        entries.append(QVariantMap{{QStringLiteral("value"), device.deviceId},
                                   {QStringLiteral("text"), device.label}});
    return entries;
}
