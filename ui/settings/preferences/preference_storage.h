#pragma once

#include <QString>

// Per-user storage of text values under text keys that survives restarts.
class PreferenceStorage {
public:
    virtual ~PreferenceStorage() = default;

    // The text stored under the key; a null string when there is no entry.
    virtual QString read(const QString& key) const = 0;
    // Stores the text under the key durably before returning: a process killed right after the
    // call still finds it at the next start.
    virtual void write(const QString& key, const QString& text) = 0;
};
