#pragma once

#include "preferences/preference_storage.h"

#include <QHash>
#include <QSet>

// Preferences kept in the platform's per-user settings (the registry on Windows, an INI file
// under the user's configuration folder elsewhere), in a section named by the app identifier.
// Only the keys of the choices are kept. Settings that hold anything else (junk of a damaged
// file, keys of another version, a file saved as UTF-16) give the choices that can still be read,
// and the next write replaces them with those choices and nothing else.
class SettingsStorage : public PreferenceStorage {
public:
    SettingsStorage();

    QString read(const QString& key) const override;
    void write(const QString& key, const QString& text) override;
    std::optional<StorageFailure> writeFailure() const override { return m_failure; }
    void discard(const QString& key) override;

    // Where the values live, for diagnostics and tests.
    QString location() const { return m_location; }

private:
    std::optional<StorageFailure> store();
    std::optional<StorageFailure> replace();
    StorageFailure failure() const;

    QString m_location;
    // The choices' texts as read at the start and written since.
    QHash<QString, QString> m_values;
    // Keys written this run that the settings may not hold yet, and keys to drop from them.
    QSet<QString> m_unsaved;
    QSet<QString> m_discarded;
    // Whether the settings hold more than the choices, so that the next write replaces them all.
    bool m_damaged = false;
    std::optional<StorageFailure> m_failure;
};
