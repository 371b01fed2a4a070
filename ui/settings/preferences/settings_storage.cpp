#include "settings_storage.h"

#include "identity.h"
#include "preference_keys.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>

namespace {

std::unique_ptr<QSettings> openSettings() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       identity::identifier, QStringLiteral("preferences"));
}

} // namespace

SettingsStorage::SettingsStorage() : m_settings(openSettings()) {}

QString SettingsStorage::read(const QString& key) const {
    const QVariant value = m_settings->value(key);
    return value.isValid() ? value.toString() : QString();
}

void SettingsStorage::write(const QString& key, const QString& text) {
    m_settings->setValue(key, text);
    const QStringList kept = preference_keys::all();
    for (const QString& stored : m_settings->allKeys())
        if (!kept.contains(stored))
            m_settings->remove(stored);
    // Written to disk now rather than at exit, so that a crash or kill loses nothing.
    const QFileInfo before(m_settings->fileName());
    const QDateTime changedBefore = before.exists() ? before.lastModified() : QDateTime();
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError)
        return;
    // QSettings keeps reporting the first error it met, also one from reading a damaged file
    // before this write, and a second QSettings would see this write from its shared cache even
    // when the disk did not: the file itself says whether the write replaced it.
    const QFileInfo after(m_settings->fileName());
    if (!after.isFile() || after.lastModified() == changedBefore)
        qWarning().noquote() << "Error writing preference" << key << "to" << m_settings->fileName();
}
