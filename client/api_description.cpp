/*
 * Describes an application's endpoints as parameter and return lists with readable type strings.
 * fetchApiDescription picks the source by server version and hands the parsed reply to
 * transformApiDescription. That matches each endpoint to its entry in the configuration's
 * dependencies, through endpointMap when the key is a name, and has transformItems rewrite the
 * item lists. For each item, typeString and descriptionText choose by schema type, component and
 * serializer. The configuration must already carry its "root", as newer servers are asked below
 * that address.
 */
#include "client/api_description.h"

#include "client/http.h"
#include "client/server_dialect.h"
#include "client/settings.h"
#include "client/version.h"
#include "failure/failure.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace gradio {

namespace {

const QString fileData = QString("{ name: string; data: string; size?: number; is_file?: boolean; "
                                 "orig_name?: string}");

// The serializer a 3.x server gives the component of a 4.x description item.
QString implicitSerializer(const QString& component) {
    static const QStringList files{"Audio",        "File",        "Video",         "Model3D",
                                   "UploadButton", "SimpleImage", "DownloadButton"};
    if (files.contains(component))
        return QString("FileSerializable");
    if (component == "Gallery")
        return QString("GallerySerializable");
    if (component == "Image")
        return QString("ImgSerializable");
    // Every other component counts as plain JSON, so typeString calls it "any" unless the schema
    // names a string, boolean or number.
    return QString("JSONSerializable");
}

// Gives exactly one entry per item, in the same order. Callers rely on that: walkFiles and
// normalise_outputs find a component by its position in these lists, so skipping an item would
// shift all later ones.
QJsonArray transformItems(const QJsonArray& items, bool isParameter) {
    QJsonArray out;
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        const QJsonObject schema = item.value("type").toObject();
        const QString component = item.value("component").toString();
        // Servers from 4.x name no serializer; the component says what 3.x's would have been.
        const QString serializer = item.contains("serializer") ? item.value("serializer").toString()
                                                               : implicitSerializer(component);
        const QString pythonDescription =
            item.value("python_type").toObject().value("description").toString();
        // The Python description is used only when the server named no serializer and the text is
        // not empty. A missing label or component leaves its key out, since inserting an undefined
        // value into a QJsonObject stores nothing.
        QJsonObject entry{{"label", item.value("label")},
                          {"component", item.value("component")},
                          {"description", item.contains("serializer") || pythonDescription.isEmpty()
                                              ? descriptionText(schema, serializer)
                                              : pythonDescription}};
        const QString type = typeString(schema, component, serializer, isParameter);
        // An empty type string, meaning no rule applied, is stored as JSON null.
        entry.insert("type", type.isEmpty() ? QJsonValue() : QJsonValue(type));
        out.append(entry);
    }
    return out;
}

} // namespace

// The order of the tests decides. A primitive schema type wins over everything, so an "Image"
// whose schema says "string" gives "string" even as a parameter. Only then do serializer and
// component count, and isParameter separates what a caller passes in from what the server hands
// back.
QString typeString(const QJsonObject& schema, const QString& component, const QString& serializer,
                   bool isParameter) {
    const QString schemaType = schema.value("type").toString();
    if (schemaType == "string" || schemaType == "boolean" || schemaType == "number")
        return schemaType;
    if (serializer == "JSONSerializable" || serializer == "StringSerializable")
        return QString("any");
    if (serializer == "ListStringSerializable")
        return QString("string[]");
    if (component == "Image")
        return isParameter ? QString("Blob | File | Buffer") : QString("string");
    // Must precede the general FileSerializable case, which would otherwise describe a list of
    // files as a single one.
    if (serializer == "FileSerializable" && schemaType == "array")
        return isParameter ? QString("(Blob | File | Buffer)[]") : fileData + "[]";
    if (serializer == "FileSerializable")
        return isParameter ? QString("Blob | File | Buffer") : fileData;
    if (serializer == "GallerySerializable")
        return isParameter ? QString("[(Blob | File | Buffer), (string | null)][]")
                           : "[" + fileData + ", (string | null))][]";
    return {};
}

// Three serializers have a fixed text. For the others the schema's own description is used, which
// is empty when the schema has none.
QString descriptionText(const QJsonObject& schema, const QString& serializer) {
    if (serializer == "GallerySerializable")
        return QString("array of [file, label] tuples");
    if (serializer == "ListStringSerializable")
        return QString("array of strings");
    if (serializer == "FileSerializable")
        return QString("array of files or single file");
    return schema.value("description").toString();
}

// The position in "dependencies" is the fn_index, so unnamed entries are skipped without
// renumbering the rest. When a name occurs twice the later one wins: the names "run", "" and "run"
// give run = 2.
QMap<QString, int> endpointMap(const QJsonObject& config) {
    QMap<QString, int> map;
    const QJsonArray dependencies = config.value("dependencies").toArray();
    for (int i = 0; i < dependencies.size(); ++i) {
        // An api_name that is not a string, such as false, also reads as empty and is skipped.
        const QString name = dependencies[i].toObject().value("api_name").toString();
        if (!name.isEmpty())
            map.insert(name, i);
    }
    return map;
}

QJsonObject transformApiDescription(const QJsonObject& raw, const QJsonObject& config) {
    // The description may come wrapped in an "api" member or bare; both are accepted.
    QJsonObject description = raw.contains("api") ? raw.value("api").toObject() : raw;
    QJsonObject named = description.value("named_endpoints").toObject();
    QJsonObject unnamed = description.value("unnamed_endpoints").toObject();
    // Lets a call by fn_index 0 find a description when the server lists only the name "/predict".
    // An existing "0" entry is kept.
    if (named.contains("/predict") && !unnamed.contains("0"))
        unnamed.insert("0", named.value("/predict"));

    const QJsonArray dependencies = config.value("dependencies").toArray();
    const QMap<QString, int> endpoints = endpointMap(config);
    // Finds each endpoint's index from its key. With three dependencies, "2" is used as it is,
    // while "/run" and an out-of-range "7" are looked up as names and give -1 when unknown.
    const auto transformMap = [&](const QJsonObject& map) {
        QJsonObject out;
        for (auto it = map.begin(); it != map.end(); ++it) {
            bool isNumber = false;
            int index = it.key().toInt(&isNumber);
            if (!isNumber || index < 0 || index >= dependencies.size()) {
                QString name = it.key();
                // Drops the first slash to match endpointMap's keys, so "/run" becomes "run".
                // Without a slash the count is 0 and nothing is removed.
                name.remove(name.indexOf('/'), name.contains('/') ? 1 : 0);
                index = endpoints.value(name, -1);
            }
            const QJsonObject entry = it.value().toObject();
            // The key is kept as the server wrote it, slash included, because Client::submit looks
            // the description up by it. "type" is null when no dependency matches.
            out.insert(
                it.key(),
                QJsonObject{
                    {"parameters", transformItems(entry.value("parameters").toArray(), true)},
                    {"returns", transformItems(entry.value("returns").toArray(), false)},
                    {"type", index >= 0 && index < dependencies.size()
                                 ? dependencies.at(index).toObject().value("types")
                                 : QJsonValue()}});
        }
        return out;
    };
    return {{"named_endpoints", transformMap(named)}, {"unnamed_endpoints", transformMap(unnamed)}};
}

// The arguments are taken by value because the coroutine still reads config after it has been
// suspended for the request.
QCoro::Task<QJsonObject> fetchApiDescription(QJsonObject config, QString token) {
    const Headers headers = jsonHeaders(token);
    HttpResult reply;
    if (versionBelow(config.value("version").toString(), "3.30")) {
        const QString service = settings::apiInfo();
        if (service.isEmpty())
            throw Failure(Cause::Undescribed,
                          QString("No API-description service is set for Spaces older than "
                                  "Gradio 3.30 (ZARNU_API_INFO)."));
        // The configuration travels as a string holding compact JSON, not as a nested object.
        const QJsonObject body{
            {"serialize", false},
            {"config", QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact))}};
        // Chops every trailing slash, so that adding "/api" leaves a single one: "base//" becomes
        // "base/api".
        QString base = service;
        while (base.endsWith('/'))
            base.chop(1);
        reply = co_await httpRequest("POST", QUrl(base + "/api"), headers,
                                     QJsonDocument(body).toJson(QJsonDocument::Compact));
    } else {
        const QString info =
            config.value("root").toString() + serverDialect(config).apiPrefix + "/info";
        reply = co_await httpRequest("GET", QUrl(info), headers);
    }
    // No reply at all counts as Unreachable, while a reply outside 200 to 299 counts as
    // Undescribed.
    if (!reply.replied)
        throw Failure(Cause::Unreachable, reply.error);
    if (reply.status < 200 || reply.status > 299)
        throw Failure(Cause::Undescribed,
                      QString("The API description was refused (status %1).").arg(reply.status));
    // parseJson throws a Failure for a body that is not JSON, and it passes on to the caller like
    // the ones above.
    co_return transformApiDescription(parseJson(reply.body).toObject(), config);
}

} // namespace gradio
