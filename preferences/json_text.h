#pragma once

#include <QJsonValue>
#include <QString>

namespace json_text {

// The text as a JSON string: enclosed in quotation marks, with quotation mark, backslash and
// control characters escaped and every other character, such as "å", kept as it is.
QString quote(const QString& text);

// The JSON value that the text encodes (any value, not only an object or array); Undefined when
// the text is not exactly one JSON value.
QJsonValue parse(const QString& text);

} // namespace json_text
