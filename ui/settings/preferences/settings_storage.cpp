#include "settings_storage.h"

#include "identity.h"

#include <QDebug>

SettingsStorage::SettingsStorage()
    : m_settings(QSettings::NativeFormat, QSettings::UserScope, identity::identifier,
                 QStringLiteral("preferences")) {}

QString SettingsStorage::read(const QString& key) const {
    const QVariant value = m_settings.value(key);
    return value.isValid() ? value.toString() : QString();
}

void SettingsStorage::write(const QString& key, const QString& text) {
    m_settings.setValue(key, text);
    // Written to disk now rather than at exit, so that a crash or kill loses nothing.
    m_settings.sync();
    if (m_settings.status() != QSettings::NoError)
        qWarning().noquote() << "Error writing preference" << key << "to" << m_settings.fileName();
}
