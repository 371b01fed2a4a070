#include "ui/settings/screen/settings_entries.h"

namespace {

QVariantMap entry(const QString& value, const QString& text) {
    return {{QStringLiteral("value"), value}, {QStringLiteral("text"), text}};
}

QVariantList entries(const QString& noChoice, const QList<AudioDevice>& devices) {
    QVariantList list{entry(QStringLiteral(""), noChoice)};
    for (const AudioDevice& device : devices)
        if (!device.deviceId.isEmpty())
            list.append(entry(device.deviceId, device.label));
    return list;
}

} // namespace

QVariantList SettingsEntries::microphones(const QList<AudioDevice>& microphones) {
    return entries(QStringLiteral("System default"), microphones);
}

QVariantList SettingsEntries::monitors(const QList<AudioDevice>& devices) {
    return entries(QStringLiteral("No monitor"), devices);
}

QVariantList SettingsEntries::outputs(const QList<AudioDevice>& devices) {
    return entries(QStringLiteral("System default"), devices);
}
