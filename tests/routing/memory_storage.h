#pragma once

#include "preferences/preference_storage.h"

#include <QHash>

// Preferences storage held in memory, counting the writes of each key.
class MemoryStorage : public PreferenceStorage {
public:
    explicit MemoryStorage(QHash<QString, QString> values = {}) : m_values(std::move(values)) {}

    QString read(const QString& key) const override { return m_values.value(key); }
    void write(const QString& key, const QString& text) override {
        m_values.insert(key, text);
        ++m_writes[key];
    }

    // Shared with the test after the storage is handed to Preferences.
    struct View {
        const MemoryStorage* storage;
        QString value(const QString& key) const { return storage->m_values.value(key); }
        bool contains(const QString& key) const { return storage->m_values.contains(key); }
        int writes(const QString& key) const { return storage->m_writes.value(key); }
    };
    View view() const { return {this}; }

private:
    QHash<QString, QString> m_values;
    QHash<QString, int> m_writes;
};
