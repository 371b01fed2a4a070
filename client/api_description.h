#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace gradio {

// The type string of one parameter or return item; empty when no rule applies.
QString typeString(const QJsonObject& schema, const QString& component, const QString& serializer,
                   bool isParameter);
QString descriptionText(const QJsonObject& schema, const QString& serializer);

// Endpoint name ("run", without "/") to fn_index, from the configuration's dependencies.
QMap<QString, int> endpointMap(const QJsonObject& config);

// Applies the "api" member and the "/predict" alias, then turns every endpoint into
// {parameters, returns, type} with type strings and description texts.
QJsonObject transformApiDescription(const QJsonObject& raw, const QJsonObject& config);

// Fetches ("/info", or the API-description service for versions below "3.30") and transforms the
// description of a configuration. Throws a Failure.
QCoro::Task<QJsonObject> fetchApiDescription(QJsonObject config, QString token);

} // namespace gradio
