#pragma once

#include "failure/failure.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace multipart {

struct Part {
    QString name;
    QString fileName;
    QByteArray contentType;
    QByteArray data;
};

// The boundary named by a "multipart/form-data" Content-Type header, or nothing.
std::optional<QByteArray> boundary(const QByteArray& contentType);

// Splits a multipart/form-data body into its parts (RFC 7578). Throws an Unusable Failure,
// saying why, when the body does not follow the format or has more than `mostParts` parts.
QList<Part> split(const QByteArray& body, const QByteArray& boundary, int mostParts = 16);

} // namespace multipart
