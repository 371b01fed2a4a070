#include "settings_storage.h"

#include "identity.h"
#include "preference_keys.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace {

// The file's bytes as they are on disk now; empty when there is none.
QByteArray onDisk(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
    const QByteArray bytesBefore = onDisk(m_settings->fileName());
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError)
        return;
    // QSettings keeps reporting the first error it met, also one from reading a damaged file
    // before this write, and a second QSettings would see this write from its shared cache even
    // when the disk did not: the file itself says whether the write replaced it. Its time alone
    // cannot tell, as a write within the file system's clock tick keeps the same time.
    const QFileInfo after(m_settings->fileName());
    if (!after.isFile() ||
        (after.lastModified() == changedBefore && onDisk(m_settings->fileName()) == bytesBefore))
        qWarning().noquote() << "Error writing preference" << key << "to" << m_settings->fileName();
}
