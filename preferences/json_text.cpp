#include "preferences/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace json_text {

QString quote(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default: {
            // A lone surrogate cannot be written as UTF-8; its escape keeps the text intact.
            const bool paired =
                (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ||
                (c.isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate());
            if (c.unicode() < 0x20 || (c.isSurrogate() && !paired))
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
        }
    }
    out += QLatin1Char('"');
    return out;
}

QJsonValue parse(const QString& text) {
    // QJsonDocument reads only arrays and objects, so the value is read as the one element of
    // an array; a text holding more than one value then fails the size check.
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QStringLiteral("[%1\n]").arg(text).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() ||
        document.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return document.array().first();
}

} // namespace json_text
