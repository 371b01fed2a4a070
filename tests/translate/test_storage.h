#pragma once

#include "preferences/preference_storage.h"

#include <QHash>

// Preferences kept in memory for one test.
class TestStorage : public PreferenceStorage {
public:
    explicit TestStorage(QHash<QString, QString> values = {}) : m_values(std::move(values)) {}

    QString read(const QString& key) const override { return m_values.value(key); }
    void write(const QString& key, const QString& text) override { m_values.insert(key, text); }

private:
    QHash<QString, QString> m_values;
};
