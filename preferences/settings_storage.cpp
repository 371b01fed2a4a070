#include "preferences/settings_storage.h"

#include "preferences/identity.h"
#include "preferences/preference_keys.h"
#include "preferences/readable_lines.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryFile>
#include <memory>

namespace {

// Whether the platform's settings are an INI file, which can be damaged as text; on Windows
// they are the registry and on macOS a property list.
constexpr bool inIniFile =
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
    false;
#else
    true;
#endif

// A QSettings of its own for each read or write: its status() tells of that one alone, where a
// long-lived one keeps reporting the first error it ever met.
std::unique_ptr<QSettings> openSettings() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       identity::identifier, QStringLiteral("preferences"));
}

QByteArray onDisk(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The texts of the choices among the settings, each a text on one line as the store writes it,
// and whether the settings held nothing else.
struct Choices {
    QHash<QString, QString> texts;
    bool nothingElse = true;
};

Choices choicesIn(QSettings& settings) {
    Choices choices;
    const QStringList keys = preference_keys::all();
    for (const QString& key : settings.allKeys()) {
        // Only the keys of the choices are looked up: QSettings warns of junk ones (an empty key).
        const QVariant value = keys.contains(key) ? settings.value(key) : QVariant();
        const QString text = value.toString();
        if (value.typeId() == QMetaType::QString && !text.contains(u'\n') && !text.contains(u'\r'))
            choices.texts.insert(key, text);
        else
            choices.nothingElse = false;
    }
    return choices;
}

// The choices that a damaged settings file still holds, read line by line. QSettings reads only
// files, so the readable lines go through a temporary one.
QHash<QString, QString> readableChoices(const QByteArray& bytes) {
    QTemporaryFile lines;
    if (!lines.open())
        return {};
    lines.write(readable_lines::of(bytes, preference_keys::all()));
    lines.close();
    QSettings settings(lines.fileName(), QSettings::IniFormat);
    return choicesIn(settings).texts;
}

} // namespace

SettingsStorage::SettingsStorage() {
    const std::unique_ptr<QSettings> settings = openSettings();
    m_location = settings->fileName();
    // Listing the keys parses every line, so that the status covers them all.
    Choices choices = choicesIn(*settings);
    const QByteArray bytes = inIniFile ? onDisk(m_location) : QByteArray();
    m_damaged = !choices.nothingElse || settings->status() == QSettings::FormatError ||
                readable_lines::notUtf8(bytes);
    if (!m_damaged) {
        m_values = choices.texts;
        return;
    }
    m_values = inIniFile ? readableChoices(bytes) : choices.texts;
    qWarning().noquote() << "Preferences file" << m_location
                         << "cannot be read as it stands; the choices that can be read are kept, "
                            "and from the next change it holds only those";
}

QString SettingsStorage::read(const QString& key) const {
    return m_values.value(key);
}

void SettingsStorage::discard(const QString& key) {
    m_values.remove(key);
    m_unsaved.remove(key);
    m_discarded.insert(key);
}

void SettingsStorage::write(const QString& key, const QString& text) {
    m_values.insert(key, text);
    m_discarded.remove(key);
    // A choice that could not be stored before is stored with the next write that can be.
    m_unsaved.insert(key);
    m_failure = m_damaged ? replace() : store();
    if (m_failure)
        return;
    m_damaged = false;
    m_unsaved.clear();
    m_discarded.clear();
}

std::optional<StorageFailure> SettingsStorage::store() {
    const std::unique_ptr<QSettings> settings = openSettings();
    for (const QString& key : std::as_const(m_discarded))
        settings->remove(key);
    for (const QString& key : std::as_const(m_unsaved))
        settings->setValue(key, m_values.value(key));
    // Written to disk now rather than at exit, so that a crash or kill loses nothing.
    settings->sync();
    switch (settings->status()) {
    case QSettings::NoError:
        return std::nullopt;
    case QSettings::FormatError: // damaged by something else since the start
        return replace();
    default:
        return failure();
    }
}

// QSettings reading a damaged file again would keep its junk and report the damage in place of
// the write's outcome, so the file is moved aside first and put back if the new one cannot be
// written.
std::optional<StorageFailure> SettingsStorage::replace() {
    const QString aside = m_location + QStringLiteral(".damaged");
    const bool inFile = inIniFile && QFileInfo(m_location).isFile();
    if (inFile) {
        QFile::remove(aside);
        if (!QFile::rename(m_location, aside))
            return failure();
    }
    const std::unique_ptr<QSettings> settings = openSettings();
    settings->clear();
    for (auto value = m_values.cbegin(); value != m_values.cend(); ++value)
        settings->setValue(value.key(), value.value());
    settings->sync();
    if (settings->status() != QSettings::NoError) {
        if (inFile)
            QFile::rename(aside, m_location);
        return failure();
    }
    if (inFile)
        QFile::remove(aside);
    return std::nullopt;
}

// QSettings says only that it could not write; the system's reason comes from trying as it does:
// opening the file for writing, then making a new one beside it.
StorageFailure SettingsStorage::failure() const {
    if (inIniFile) {
        QFile file(m_location);
        if (file.exists() && !file.open(QIODevice::ReadWrite))
            return {m_location, file.errorString()};
        QSaveFile replacement(m_location);
        if (!replacement.open(QIODevice::WriteOnly))
            return {m_location, replacement.errorString()};
        replacement.cancelWriting();
    }
    return {m_location, QStringLiteral("the system gave no reason")};
}
