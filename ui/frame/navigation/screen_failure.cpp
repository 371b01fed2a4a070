#include "ui/frame/navigation/screen_failure.h"

#include <QJsonArray>
#include <QJsonDocument>

QString failureMessage(const QJsonValue& value) {
    if (value.isUndefined())
        return {};
    // Written as the one element of an array, which QJsonDocument can hold whatever the value.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QStringLiteral("Sorry, an unexpected error has occurred ") +
           QString::fromUtf8(array.mid(1, array.size() - 2)) + QStringLiteral("  .");
}
