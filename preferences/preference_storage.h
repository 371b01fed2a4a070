#pragma once

#include <QString>
#include <optional>

// Why a write did not reach storage: the place that refused it and the system's reason.
struct StorageFailure {
    QString place;
    QString reason;
};

// Per-user storage of text values under text keys that survives restarts.
class PreferenceStorage {
public:
    virtual ~PreferenceStorage() = default;

    // The text stored under the key; a null string when there is no entry.
    virtual QString read(const QString& key) const = 0;
    // Stores the text under the key durably before returning: a process killed right after the
    // call still finds it at the next start.
    virtual void write(const QString& key, const QString& text) = 0;

    // Why the latest write did not reach storage; nothing once one has. Storage that cannot
    // fail keeps this default.
    virtual std::optional<StorageFailure> writeFailure() const { return std::nullopt; }
    // The text stored under the key cannot be used: it leaves storage with the next write (not at
    // once, as nothing is written before a choice is made). Storage with nothing to clean keeps
    // this default.
    virtual void discard(const QString& key) { Q_UNUSED(key); }
};
