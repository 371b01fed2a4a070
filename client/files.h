#pragma once

#include "client/file_value.h"
#include "client/http.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariant>

namespace gradio {

// One file value found in input values.
struct WalkEntry {
    QVariantList path; // list indices (int) and record member names (QString)
    QString type;      // component name that applies there, or empty
    std::optional<FileValue> blob;
    QString dataUrl; // set instead of blob for images
};

QList<WalkEntry> walkFiles(const QVariant& value, const QJsonObject& endpointDescription,
                           bool imagesAsDataUrls = true);
QString dataUrl(const FileValue& file);

// The server paths in an upload reply body: a JSON list of texts; nothing for any other body.
std::optional<QJsonArray> uploadedPaths(const QByteArray& body);
// Why an upload failed, for a person: the transfer's own error, or the status with the server's
// "detail" or "error".
QString uploadFailure(const HttpResult& reply);

// Uploads files in batches of 1000 and returns their server paths. Throws a Failure worded by
// uploadFailure: ConnectionLost when no answer came, Unusable for an answer without the paths.
QCoro::Task<QJsonArray> upload_files(QString appBase, QList<FileValue> files, QString token);

// Replaces every file value in data (uploaded one per request, or an image as a data URL) and
// returns the same values as JSON. Throws a Failure with the cause when an upload fails. With
// fileData (servers from 4.x) every file is uploaded, images too, and stands as a FileData record
// {path, orig_name, mime_type, size, meta: {_type: "gradio.FileData"}}.
QCoro::Task<QJsonArray> handle_blob(QString appBase, QVariantList data,
                                    QJsonObject endpointDescription, QString token,
                                    bool fileData = false);

// Turns output file records into addresses on the Space: 3.x records ({is_file, name}) and
// FileData records (meta._type "gradio.FileData", or a path and no name) alike, which become the
// 3.x shape ({name, data, is_file, ...}) with their other members kept. root is the address
// files are served under (the root address and any API prefix). Throws a Failure for a
// FileData record without a path.
QJsonArray normalise_outputs(const QJsonArray& outputs, const QJsonObject& endpointDescription,
                             const QString& root, const QString& rootUrl);

// Converts input values (without file values) to JSON.
QJsonValue toJson(const QVariant& value);

} // namespace gradio
