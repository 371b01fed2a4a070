#pragma once

#include <QJsonArray>
#include <QJsonValue>

namespace gradio {

// Applies the edits a streaming server sends for one output, a list of [op, path, value]:
// "replace" sets the value at the path, "append" adds to the end of a text or list, "add"
// inserts into a list (before the index) or a record, "delete" removes. The path is a list of
// record keys and list indices (negative ones count from the end); [] is the whole value.
// Throws an Unusable Failure, saying which edit, when one does not apply.
QJsonValue applyDiff(const QJsonValue& value, const QJsonArray& edits);

} // namespace gradio
