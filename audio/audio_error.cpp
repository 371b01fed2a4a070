/*
 * Writes the error's JSON object as compact UTF-8 text.
 */
#include "audio/audio_error.h"

#include <QJsonDocument>

QString AudioError::toJson() const {
    return QString::fromUtf8(QJsonDocument(toJsonObject()).toJson(QJsonDocument::Compact));
}
