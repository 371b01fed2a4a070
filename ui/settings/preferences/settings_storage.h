#pragma once

#include "preference_storage.h"

#include <QSettings>
#include <memory>

// Preferences kept in the platform's per-user settings (the registry on Windows, an INI file
// under the user's configuration folder elsewhere), in a section named by the app identifier.
// Only the keys of the choices are kept: anything else found there (junk of a damaged file,
// keys of another version) is dropped at the next write.
class SettingsStorage : public PreferenceStorage {
public:
    SettingsStorage();

    QString read(const QString& key) const override;
    void write(const QString& key, const QString& text) override;

    // Where the values live, for diagnostics and tests.
    QString location() const { return m_settings->fileName(); }

private:
    std::unique_ptr<QSettings> m_settings;
};
