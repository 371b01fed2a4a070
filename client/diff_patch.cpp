/*
 * Brings a JSON value up to date from a list of edits. applyDiff checks the shape of each edit and
 * applies them in order, each to the result of the one before. applyAt walks down the path
 * recursively, changing a copy at each level and storing it back on the way up. An edit that does
 * not fit makes it return false, which applyDiff turns into a Failure, so a caller never receives
 * a half-updated value.
 */
#include "client/diff_patch.h"

#include "failure/failure.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace gradio {

namespace {

QString describe(const QJsonValue& edit) {
    // A QJsonDocument holds only a list or a record, so the edit is wrapped in a list and the
    // outer brackets are cut off again: "[5]" becomes "5".
    const QJsonArray wrapped{edit};
    QByteArray text = QJsonDocument(wrapped).toJson(QJsonDocument::Compact);
    text = text.mid(1, text.size() - 2);
    // Keeps the error message short. The limit counts UTF-8 bytes, not characters.
    if (text.size() > 200)
        text = text.left(200) + "...";
    return QString::fromUtf8(text);
}

// One edit taken apart. For a "delete" sent without a third part, value is undefined.
struct Edit {
    QString op;
    QJsonArray path;
    QJsonValue value;
};

// The list index a path step names, or -1 when it names none (insert allows one past the end).
qsizetype listIndex(const QJsonValue& step, qsizetype size, bool insert) {
    if (!step.isDouble())
        return -1;
    // The negated comparison also turns away NaN, and it comes before the casts because a huge
    // number would not fit a qint64. It is a loose bound: with size 3, 4 passes here and is
    // refused at the end.
    const double number = step.toDouble();
    // Beyond the list either way it names nothing, and it may not even fit an integer.
    if (!(std::abs(number) <= static_cast<double>(size) + 1))
        return -1;
    // Refuses fractions such as 1.5.
    if (number != static_cast<double>(static_cast<qint64>(number)))
        return -1;
    qint64 index = static_cast<qint64>(number);
    // Counts from the end: with size 3, -1 becomes 2, while -4 becomes -1 and is refused below.
    if (index < 0)
        index += size;
    // With size 3, index 3 is valid only for an insertion, where it means the end of the list.
    const qsizetype end = insert ? size + 1 : size;
    return index >= 0 && index < end ? index : -1;
}

// Applies the edit at path[depth..] inside target; returns false when the path does not exist or
// the edit does not fit the value found.
bool applyAt(QJsonValue& target, const Edit& edit, qsizetype depth) {
    const bool last = depth + 1 == edit.path.size();
    // The path is used up, so target is the value meant. Only "replace" and "append" get this far;
    // "add" and "delete" act one level higher, on the container.
    if (depth == edit.path.size()) {
        if (edit.op == "replace") {
            target = edit.value;
            return true;
        }
        // Text grows only by text. A list takes any value, as one new element, even when that
        // value is itself a list.
        if (edit.op == "append" && target.isString() && edit.value.isString()) {
            target = target.toString() + edit.value.toString();
            return true;
        }
        if (edit.op == "append" && target.isArray()) {
            QJsonArray list = target.toArray();
            list.append(edit.value);
            target = list;
            return true;
        }
        return false;
    }
    const QJsonValue step = edit.path.at(depth);
    if (target.isArray()) {
        QJsonArray list = target.toArray();
        const bool inserting = last && edit.op == "add";
        const qsizetype index = listIndex(step, list.size(), inserting);
        if (index < 0)
            return false;
        if (inserting) {
            list.insert(index, edit.value);
        } else if (last && edit.op == "delete") {
            list.removeAt(index);
        } else {
            // Qt's JSON containers hand out copies, so the changed element has to be put back, and
            // likewise the list into target below.
            QJsonValue element = list.at(index);
            if (!applyAt(element, edit, depth + 1))
                return false;
            list.replace(index, element);
        }
        target = list;
        return true;
    }
    if (target.isObject() && step.isString()) {
        QJsonObject record = target.toObject();
        const QString key = step.toString();
        // In a record both operations set the key, whether or not it exists. In a list, "replace"
        // needs an existing element.
        if (last && (edit.op == "add" || edit.op == "replace")) {
            record.insert(key, edit.value);
        } else if (!record.contains(key)) {
            // Going deeper, deleting and appending all need a member that is already there.
            return false;
        } else if (last && edit.op == "delete") {
            record.remove(key);
        } else {
            QJsonValue member = record.value(key);
            if (!applyAt(member, edit, depth + 1))
                return false;
            record.insert(key, member);
        }
        target = record;
        return true;
    }
    // Steps remain, but target is neither a list nor a record, or the key for a record is not a
    // string.
    return false;
}

} // namespace

QJsonValue applyDiff(const QJsonValue& value, const QJsonArray& edits) {
    QJsonValue result = value;
    for (const QJsonValue& raw : edits) {
        const QJsonArray parts = raw.toArray();
        // at() past the end gives an undefined value, so an edit that is too short can be taken
        // apart here and refused below.
        const Edit edit{parts.at(0).toString(), parts.at(1).toArray(), parts.at(2)};
        const bool known =
            edit.op == "replace" || edit.op == "append" || edit.op == "add" || edit.op == "delete";
        // Only "delete" may leave out the value: ["delete", ["a"]] passes, ["add", ["a"]] does
        // not.
        const bool wellFormed = raw.isArray() && parts.at(1).isArray() &&
                                (parts.size() == 3 || (parts.size() == 2 && edit.op == "delete"));
        const bool wholeValueOp = edit.path.isEmpty() && (edit.op == "add" || edit.op == "delete");
        // applyAt stands last, so an edit of the wrong form is refused before it changes anything.
        if (!known || !wellFormed || wholeValueOp || !applyAt(result, edit, 0))
            throw Failure(Cause::Unusable,
                          "The server sent an update that does not apply: " + describe(raw));
    }
    return result;
}

} // namespace gradio
