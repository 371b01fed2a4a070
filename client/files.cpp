/*
 * Carries files between a caller's values and the server. On the way in, handle_blob has walkFiles
 * list every FileValue with its path, uploads them through upload_files, and puts what the server
 * expects at each path. On the way out, normalise_outputs completes the file records in a result
 * with a name and a place to fetch the data from. Both find an item's component by its position in
 * the endpoint description, so values must stand in the described order.
 */
#include "client/files.h"

#include "client/http.h"
#include "failure/failure.h"

#include <QHttpMultiPart>
#include <QJsonArray>
#include <QUrl>
#include <vector>

namespace gradio {

namespace {

// A QStringList counts too, as toList() turns it into a QVariantList.
bool isList(const QVariant& v) {
    return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
}
bool isFile(const QVariant& v) {
    return v.typeId() == qMetaTypeId<FileValue>();
}
bool isRecord(const QVariant& v) {
    return v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantHash;
}

// Goes depth first and notes each file with the indices and keys that lead to it. A list inside
// the top list hands its component type down: a file in a list given for a "Gallery" parameter at
// position 0 gets path [0, 0] and type "Gallery".
void walk(const QVariant& value, const QVariantList& path, const QString& type, bool topLevel,
          const QJsonArray& parameters, bool imagesAsDataUrls, QList<WalkEntry>& entries) {
    if (isList(value)) {
        const QVariantList list = value.toList();
        for (int i = 0; i < list.size(); ++i) {
            // Only the outermost list is matched with the parameters. A position without a
            // description gives an empty type.
            const QString elementType =
                topLevel ? parameters.at(i).toObject().value("component").toString() : type;
            walk(list[i], path + QVariantList{i}, elementType, false, parameters, imagesAsDataUrls,
                 entries);
        }
    } else if (isFile(value)) {
        const FileValue file = value.value<FileValue>();
        // An entry without a blob tells handle_blob to insert the data URL and upload nothing.
        if (type == "Image" && imagesAsDataUrls)
            entries.append({path, type, std::nullopt, dataUrl(file)});
        else
            entries.append({path, type, file, {}});
    } else if (isRecord(value)) {
        const QVariantMap record = value.toMap();
        // Members of a record lose the component type, so an image inside a record is uploaded
        // even when images are otherwise sent as data URLs.
        for (auto it = record.begin(); it != record.end(); ++it)
            walk(it.value(), path + QVariantList{it.key()}, {}, false, parameters, imagesAsDataUrls,
                 entries);
    }
}

// Puts replacement at the path, counted from step. toList() and toMap() return copies, so each
// level changes its copy and stores it back. The path must come from walk over a value of the same
// shape, since indices are not checked here.
void replaceAt(QVariant& target, const QVariantList& path, qsizetype step,
               const QVariant& replacement) {
    if (step == path.size()) {
        target = replacement;
        return;
    }
    if (isList(target)) {
        QVariantList list = target.toList();
        replaceAt(list[path[step].toInt()], path, step + 1, replacement);
        target = list;
    } else {
        QVariantMap record = target.toMap();
        replaceAt(record[path[step].toString()], path, step + 1, replacement);
        target = record;
    }
}

QString contentDispositionName(const QString& fileName) {
    // Quotes and line breaks would end the header value early: escape them as browsers do.
    QString name = fileName.isEmpty() ? QString("blob") : fileName;
    name.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return name;
}

// A file record of a 4.x or later server.
bool isFileData(const QJsonValue& value) {
    const QJsonObject record = value.toObject();
    if (!value.isObject())
        return false;
    // Records without the "_type" mark are recognised by a "path" with no "name"; the records
    // handle_blob builds for older servers carry "name" instead.
    return record.value("meta").toObject().value("_type").toString() == "gradio.FileData" ||
           (record.contains("path") && !record.contains("name"));
}

// An empty file name or media type is sent as null, not as an empty string. The size is that of
// the local content, while the path is the one the upload returned.
QJsonObject fileDataRecord(const FileValue& file, const QString& path) {
    return {{"path", path},
            {"orig_name", file.fileName.isEmpty() ? QJsonValue() : QJsonValue(file.fileName)},
            {"mime_type", file.mediaType.isEmpty() ? QJsonValue() : QJsonValue(file.mediaType)},
            {"size", file.content.size()},
            {"is_stream", false},
            {"meta", QJsonObject{{"_type", "gradio.FileData"}}}};
}

// Gives a file value a "data" member to load it from. Null stays null, a bare string is taken as
// the data itself, and lists are handled element by element. Anything not recognised as a file
// comes back unchanged.
QJsonValue normaliseFile(const QJsonValue& value, const QString& root, const QString& rootUrl) {
    if (value.isNull() || value.isUndefined())
        return QJsonValue::Null;
    if (value.isString())
        return QJsonObject{{"name", "file_data"}, {"data", value}};
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& element : value.toArray())
            out.append(normaliseFile(element, root, rootUrl));
        return out;
    }
    QJsonObject record = value.toObject();
    // Tested before the older form below, because these records get "is_file" set here and have a
    // "path" where the older ones have a "name".
    if (isFileData(value)) {
        const QJsonValue path = record.value("path");
        if (!path.isString() || path.toString().isEmpty())
            throw Failure(Cause::Unusable, QString("The server sent a file without a path."));
        const QString url = record.value("url").toString();
        record.insert("name", path);
        record.insert("is_file", true);
        // The server's own url is preferred; the address is built from root and path only when
        // there is none.
        record.insert("data", url.isEmpty() ? root + "/file=" + path.toString() : url);
        return record;
    }
    if (value.isObject() && record.value("is_file").toBool()) {
        const QString name = record.value("name").toString();
        // With a rootUrl the file is reached through the proxy route. Nothing is put between
        // rootUrl and "file=": "r/" and "a.png" give "/proxy=r/file=a.png".
        record.insert("data", rootUrl.isEmpty() ? root + "/file=" + name
                                                : "/proxy=" + rootUrl + "file=" + name);
        return record;
    }
    return value;
}

} // namespace

// Starts at the top level with an empty path and type. The order of the result matters to
// handle_blob, which pairs uploads with entries by it.
QList<WalkEntry> walkFiles(const QVariant& value, const QJsonObject& endpointDescription,
                           bool imagesAsDataUrls) {
    QList<WalkEntry> entries;
    walk(value, {}, {}, true, endpointDescription.value("parameters").toArray(), imagesAsDataUrls,
         entries);
    return entries;
}

// The bytes "abc" with the type "image/png" give "data:image/png;base64,YWJj".
QString dataUrl(const FileValue& file) {
    return "data:" + file.mediaType + ";base64," + QString::fromLatin1(file.content.toBase64());
}

// Accepts only a list made up of strings. An empty list passes, so a caller that needs a path must
// still check for one.
std::optional<QJsonArray> uploadedPaths(const QByteArray& body) {
    QJsonValue reply;
    try {
        reply = parseJson(body);
    } catch (const Failure&) {
        return std::nullopt;
    }
    if (!reply.isArray())
        return std::nullopt;
    const QJsonArray paths = reply.toArray();
    for (const QJsonValue& path : paths)
        if (!path.isString())
            return std::nullopt;
    return paths;
}

// Builds one message from the best cause at hand: the transport error, then a text the server
// names, then the start of the raw body, and last the status alone.
QString uploadFailure(const HttpResult& reply) {
    if (!reply.replied)
        return "Connection errored out: " + reply.error;
    QString failure = QString("The upload failed with status %1").arg(reply.status);
    if (!reply.statusText.isEmpty())
        failure += ' ' + reply.statusText;
    // FastAPI puts the cause under "detail", Gradio's own handlers under "error"; any other body
    // is shown as it came, shortened.
    QJsonObject body;
    try {
        body = parseJson(reply.body).toObject();
    } catch (const Failure&) {
        // A body that is not JSON names no cause of its own: it is shown below.
    }
    // "detail" is tried first. A cause that is not a string, such as a list of validation errors,
    // is passed over, and the raw body is shown instead.
    for (const char* member : {"detail", "error"}) {
        const QJsonValue cause = body.value(member);
        if (cause.isString() && !cause.toString().isEmpty())
            return failure + ": " + cause.toString();
    }
    // Takes the first 200 bytes, and simplified() folds line breaks and runs of spaces so the
    // message stays on one line.
    const QString text = QString::fromUtf8(reply.body.left(200)).simplified();
    if (!text.isEmpty())
        return failure + ": " + text;
    return failure + '.';
}

// Sends the files in batches, one after another, so the paths come back in the order of the files:
// 2500 files make requests of 1000, 1000 and 500. An empty list sends nothing and gives an empty
// result.
QCoro::Task<QJsonArray> upload_files(QString appBase, QList<FileValue> files, QString token) {
    constexpr qsizetype batchSize = 1000;
    QJsonArray paths;
    for (qsizetype start = 0; start < files.size(); start += batchSize) {
        // The form is read while the request is being sent, so it lives on the heap rather than in
        // this loop's scope.
        auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const FileValue& file : files.mid(start, batchSize)) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentTypeHeader,
                           file.mediaType.isEmpty() ? QString("application/octet-stream")
                                                    : file.mediaType);
            // Every part uses the same field name, "files", which is how the server receives them
            // as one list.
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QString("form-data; name=\"files\"; filename=\"%1\"")
                               .arg(contentDispositionName(file.fileName)));
            part.setBody(file.content);
            form->append(part);
        }
        Headers headers;
        if (!token.isEmpty())
            headers.append({"Authorization", "Bearer " + token.toUtf8()});
        const HttpResult reply = co_await httpRequest("POST", QUrl(appBase + "/upload"), headers,
                                                      {}, form, RequestKind::File);
        // The body counts, whatever the status: a list of server paths, one per part.
        const std::optional<QJsonArray> batch =
            reply.replied ? uploadedPaths(reply.body) : std::nullopt;
        // No reply means the connection was lost; a reply without a list of paths is Unusable.
        // Either way the paths of earlier batches are dropped with the exception.
        if (!batch)
            throw Failure(reply.replied ? Cause::Unusable : Cause::ConnectionLost,
                          uploadFailure(reply));
        // Appended one by one to keep the result flat; appending the batch itself would nest a
        // list.
        for (const QJsonValue& path : *batch)
            paths.append(path);
    }
    co_return paths;
}

// Returns data as JSON with every file replaced by what the server understands. fileData selects
// the record form of newer servers; without it, images go inline as data URLs and other files as
// older records.
QCoro::Task<QJsonArray> handle_blob(QString appBase, QVariantList data,
                                    QJsonObject endpointDescription, QString token, bool fileData) {
    const QList<WalkEntry> entries = walkFiles(data, endpointDescription, !fileData);

    // Every upload starts before the first is awaited, so they all run at once.
    std::vector<QCoro::Task<QJsonArray>> uploads;
    for (const WalkEntry& entry : entries)
        if (entry.blob)
            uploads.push_back(upload_files(appBase, {*entry.blob}, token));

    QVariant values = data;
    // Counts only entries with a blob, as only they have an upload. For blob, data URL, blob, the
    // uploads 0 and 1 belong to entries 0 and 2.
    std::size_t upload = 0;
    for (const WalkEntry& entry : entries) {
        if (!entry.blob) {
            replaceAt(values, entry.path, 0, entry.dataUrl);
            continue;
        }
        const QJsonArray paths = co_await uploads[upload++];
        // Each upload carries a single file, so its path is the first. An empty reply list gives
        // an undefined value here and is refused.
        const QJsonValue path = paths.at(0);
        if (!path.isString())
            throw Failure(Cause::Unusable, QString("The upload gave no server path."));
        // Three forms are possible: a full file record for newer servers, a bare path for a file
        // in a "Gallery", and otherwise a record whose "data" is null because the name points to
        // the uploaded file.
        if (fileData)
            replaceAt(values, entry.path, 0,
                      fileDataRecord(*entry.blob, path.toString()).toVariantMap());
        else if (entry.type == "Gallery")
            replaceAt(values, entry.path, 0, path.toString());
        else
            replaceAt(values, entry.path, 0,
                      QVariantMap{{"is_file", true}, {"name", path.toString()}, {"data", {}}});
    }
    co_return toJson(values).toArray();
}

// Pairs output i with the i-th described return. Without a description the component is empty, and
// a value is then treated as a file only if it looks like one.
QJsonArray normalise_outputs(const QJsonArray& outputs, const QJsonObject& endpointDescription,
                             const QString& root, const QString& rootUrl) {
    const QJsonArray returns = endpointDescription.value("returns").toArray();
    QJsonArray out;
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        const QString component = returns.at(i).toObject().value("component").toString();
        const QJsonValue value = outputs.at(i);
        if (component == "File") {
            out.append(normaliseFile(value, root, rootUrl));
        } else if (component == "Gallery") {
            // Every gallery item becomes a pair of file and caption, with null as the caption of a
            // bare file. A value that is not a list gives an empty gallery.
            QJsonArray items;
            for (const QJsonValue& item : value.toArray()) {
                if (item.isArray())
                    items.append(QJsonArray{normaliseFile(item.toArray().at(0), root, rootUrl),
                                            item.toArray().at(1)});
                else
                    items.append(QJsonArray{normaliseFile(item, root, rootUrl), QJsonValue()});
            }
            // Other components may return files too, so here the value's own shape decides.
            out.append(items);
        } else if (value.toObject().value("is_file").toBool() || isFileData(value)) {
            out.append(normaliseFile(value, root, rootUrl));
        } else {
            out.append(value);
        }
    }
    return out;
}

// handle_blob calls this only after replacing the files, because a FileValue has no JSON form of
// its own.
QJsonValue toJson(const QVariant& value) {
    return QJsonValue::fromVariant(value);
}

} // namespace gradio
