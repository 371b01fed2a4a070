/*
 * Keeps the user's choices in memory and passes each change on to storage as JSON text. The
 * constructor loads every stored value through one reader, which falls back to a default when the
 * text is missing or unreadable. Later updates share one path that sets the field, writes it,
 * reports whether saving worked and then signals a change. Languages also carry a flag for whether
 * the user chose them, so that defaults can follow the service without replacing a choice. Device
 * lists are held only in memory.
 */
#include "preferences/preferences.h"

#include "preferences/first_start_languages.h"
#include "preferences/identity.h"
#include "preferences/json_text.h"
#include "preferences/language_tables.h"
#include "preferences/preference_keys.h"
#include "preferences/settings_storage.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString defaultTheme = QStringLiteral("dark");
const QStringList knownThemes{QStringLiteral("light"), QStringLiteral("dark")};

// A stored value that is JSON but not a string, as a text field holds it.
QString textOf(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Null:
        return QString();
    case QJsonValue::Bool:
        // False becomes an empty text, just as null does, so both read as no choice where
        // emptiness is tested.
        return value.toBool() ? QStringLiteral("true") : QString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default: {
        // Numbers are written inside an array, and the brackets are then cut off: 42 becomes [42],
        // whose middle two characters are the text wanted.
        const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(text.mid(1, text.size() - 2));
    }
    }
}

} // namespace

Preferences::Preferences(std::unique_ptr<PreferenceStorage> storage, QObject* parent)
    : QObject(parent), m_storage(std::move(storage)) {
    // The theme is the one value checked against a fixed list after decoding. Valid JSON such as
    // "blue" passes the reader but is replaced here.
    m_theme = readPreference(preference_keys::theme, defaultTheme);
    if (!knownThemes.contains(m_theme)) {
        // Read again because the field holds the decoded text, while the warning should show
        // exactly what is stored.
        const QString stored = m_storage->read(preference_keys::theme);
        qWarning().noquote() << QStringLiteral("Stored preference %1 holds %2, not a known theme; "
                                               "using the default: %3")
                                    .arg(preference_keys::theme, stored, defaultTheme);
        m_storage->discard(preference_keys::theme);
        m_theme = defaultTheme;
    }
    // Until the service says what it offers, the built-in tables stand for it.
    const first_start::LanguagePair defaults = first_start::languages(
        first_start::languageName(QLocale::system()), sourceLanguages(), targetLanguages());
    m_fromLanguage = readPreference(preference_keys::fromLanguage, QString());
    m_toLanguage = readPreference(preference_keys::toLanguage, QString());
    // The flags are taken before the defaults are filled in; afterwards a default could not be
    // told from a stored choice. A stored empty language counts as not chosen.
    m_fromLanguageChosen = !m_fromLanguage.isEmpty();
    m_toLanguageChosen = !m_toLanguage.isEmpty();
    setLanguageDefaults(defaults.from, defaults.to);
    m_outputDevice = readPreference(preference_keys::outputDevice, QString());
    m_monitorDevice = readPreference(preference_keys::monitorDevice, QString());
    m_microphone = readPreference(preference_keys::microphone, QString());
    m_service = readPreference(preference_keys::service, QStringLiteral("local"));
    m_otherSpace = readPreference(preference_keys::otherSpace, QString());
}

Preferences::~Preferences() = default;

// Only a missing or empty entry, or one that is not JSON, gives the fallback. A stored pair of
// quotation marks is valid JSON for an empty text, so it is returned as empty and not replaced by
// the default.
QString Preferences::readPreference(const QString& key, const QString& fallback) {
    const QString stored = m_storage->read(key);
    if (stored.isEmpty())
        return fallback;
    const QJsonValue value = json_text::parse(stored);
    if (value.isUndefined()) {
        qWarning().noquote() << "Stored preference" << key
                             << "is not valid JSON; using the default:" << stored;
        // Only marks the entry for removal: by the storage's contract it goes with the next write,
        // so loading alone changes nothing on disk.
        m_storage->discard(key);
        return fallback;
    }
    return textOf(value);
}

void Preferences::updateTheme(const QString& value) {
    writeThrough(preference_keys::theme, value, m_theme, &Preferences::themeChanged);
}

// Can be called again whenever the offered languages change. Each side is judged by itself, so a
// chosen source stays while an unchosen target moves. Defaults are not written to storage, which
// lets the next start work them out afresh.
void Preferences::setLanguageDefaults(const QString& from, const QString& to) {
    if (!m_fromLanguageChosen && from != m_fromLanguage) {
        m_fromLanguage = from;
        emit fromLanguageChanged();
    }
    if (!m_toLanguageChosen && to != m_toLanguage) {
        m_toLanguage = to;
        emit toLanguageChanged();
    }
}

void Preferences::updateFromLanguage(const QString& value) {
    // Set before the write, so that a listener answering the change signal with new defaults
    // cannot replace the value just chosen.
    m_fromLanguageChosen = true;
    writeThrough(preference_keys::fromLanguage, value, m_fromLanguage,
                 &Preferences::fromLanguageChanged);
}

void Preferences::updateToLanguage(const QString& value) {
    m_toLanguageChosen = true;
    writeThrough(preference_keys::toLanguage, value, m_toLanguage, &Preferences::toLanguageChanged);
}

void Preferences::updateOutputDevice(const QString& value) {
    writeThrough(preference_keys::outputDevice, value, m_outputDevice,
                 &Preferences::outputDeviceChanged);
}

void Preferences::updateMonitorDevice(const QString& value) {
    writeThrough(preference_keys::monitorDevice, value, m_monitorDevice,
                 &Preferences::monitorDeviceChanged);
}

void Preferences::updateMicrophone(const QString& value) {
    writeThrough(preference_keys::microphone, value, m_microphone, &Preferences::microphoneChanged);
}

void Preferences::updateService(const QString& value) {
    writeThrough(preference_keys::service, value, m_service, &Preferences::serviceChanged);
}

void Preferences::updateOtherSpace(const QString& value) {
    writeThrough(preference_keys::otherSpace, value, m_otherSpace, &Preferences::otherSpaceChanged);
}

void Preferences::setDevices(const QList<AudioDevice>& devices) {
    // An equal list, order included, is dropped without a signal, so repeated reports of the same
    // devices don't disturb listeners.
    if (devices == m_devices)
        return;
    m_devices = devices;
    emit devicesChanged();
}

void Preferences::setMicrophones(const QList<AudioDevice>& microphones) {
    if (microphones == m_microphones)
        return;
    m_microphones = microphones;
    emit microphonesChanged();
}

// The caller passes the member to change by reference together with its matching signal, so key,
// field and signal must belong to the same preference.
void Preferences::writeThrough(const QString& key, const QString& value, QString& field,
                               Signal changed) {
    // The field is set before the write so that the choice holds for this run even when the
    // storage fails; an equal value is still written.
    const bool differs = field != value;
    field = value;
    // Quoting makes the text valid JSON for the reader at the next start: dark is stored with its
    // quotation marks, and a quotation mark inside a value is escaped.
    m_storage->write(key, json_text::quote(value));
    reportSaving(key);
    // Signalled last, when the field and the saving report are both up to date for whoever
    // listens.
    if (differs)
        emit(this->*changed)();
}

// Must follow the write directly, as the storage tells only of its latest one. Without a failure
// the sentence stays empty, which clears an earlier problem and signals that too.
void Preferences::reportSaving(const QString& key) {
    const std::optional<StorageFailure> failure = m_storage->writeFailure();
    QString problem;
    if (failure) {
        qWarning().noquote() << "Error writing preference" << key << "to"
                             << failure->place + QLatin1Char(':') << failure->reason;
        // All three values are filled in by one call, so a percent sign and digit inside a path or
        // reason are not taken for a placeholder.
        problem = QStringLiteral("Your choices cannot be saved, so they last only until %1 "
                                 "closes: %2 could not be written (%3).")
                      .arg(identity::productName, failure->place, failure->reason);
    }
    // One sentence however many writes fail, until one succeeds.
    if (problem == m_saveProblem)
        return;
    m_saveProblem = problem;
    emit saveProblemChanged();
}
