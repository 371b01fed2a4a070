#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <cstddef>
#include <cstdint>

// Helpers for fuzz targets that take several inputs from one piece of data.
namespace fuzz_input {

inline QByteArray bytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The data split at its first `count - 1` line breaks into `count` parts (the last ones may be
// empty).
inline QList<QByteArray> lines(const QByteArray& data, int count) {
    QList<QByteArray> parts;
    qsizetype start = 0;
    for (int i = 0; i < count - 1; ++i) {
        const qsizetype end = data.indexOf('\n', start);
        if (end < 0) {
            parts.append(data.mid(start));
            start = data.size();
        } else {
            parts.append(data.mid(start, end - start));
            start = end + 1;
        }
    }
    parts.append(data.mid(start));
    return parts;
}

inline QJsonObject object(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

inline QJsonArray array(const QByteArray& json) {
    return QJsonDocument::fromJson(json).array();
}

} // namespace fuzz_input
