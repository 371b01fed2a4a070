/*
 * Finds the boundary named in a Content-Type header and cuts a multipart/form-data body, held
 * whole in memory, into its parts. A caller passes the header to `boundary` first and gives its
 * result to `split`, which walks the body once from one boundary to the next. Both read
 * `key=value` items through the same helper. An unusable header yields no value, while a malformed
 * body ends in a thrown Failure.
 */
#include "space/multipart.h"

namespace multipart {
namespace {

// Splits `a=b; c="d"` header parameters; the first, unnamed item is the value itself.
QList<std::pair<QByteArray, QByteArray>> parameters(const QByteArray& header) {
    QList<std::pair<QByteArray, QByteArray>> result;
    qsizetype at = 0;
    while (at < header.size()) {
        qsizetype end = at;
        bool quoted = false;
        // A semicolon inside quotes does not end an item, so `form-data; name="a;b"` gives two
        // items, not three. The character after a backslash is skipped, so an escaped quote does
        // not close the string.
        while (end < header.size() && (quoted || header[end] != ';')) {
            if (header[end] == '"')
                quoted = !quoted;
            else if (header[end] == '\\' && quoted)
                ++end;
            ++end;
        }
        const QByteArray item = header.mid(at, end - at).trimmed();
        const qsizetype equals = item.indexOf('=');
        if (equals < 0) {
            result.append({item.toLower(), QByteArray()});
        } else {
            QByteArray value = item.mid(equals + 1).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
                value = value.mid(1, value.size() - 2);
                value.replace("\\\"", "\"").replace("\\\\", "\\");
            }
            // Keys are lower-cased for the callers' plain comparisons; values keep their case,
            // since a boundary must match the body byte for byte.
            result.append({item.left(equals).trimmed().toLower(), value});
        }
        at = end + 1;
    }
    return result;
}

[[noreturn]] void fail(const QString& why) {
    throw Failure(Cause::Unusable, why);
}

} // namespace

std::optional<QByteArray> boundary(const QByteArray& contentType) {
    const auto items = parameters(contentType);
    if (items.isEmpty() || items.first().first != "multipart/form-data")
        return std::nullopt;
    for (const auto& [key, value] : items) {
        if (key == "boundary" && !value.isEmpty() && value.size() <= 70)
            return value;
    }
    return std::nullopt;
}

QList<Part> split(const QByteArray& body, const QByteArray& boundary, int mostParts) {
    const QByteArray delimiter = "--" + boundary;
    // The line break before a boundary belongs to the separator, not to the part's data. The first
    // boundary may open the body without one, hence the separate test below.
    const QByteArray separator = "\r\n" + delimiter;

    qsizetype at;
    if (body.startsWith(delimiter)) {
        at = delimiter.size();
    } else {
        const qsizetype first = body.indexOf(separator);
        if (first < 0)
            fail(QStringLiteral("The multipart body has no boundary line."));
        at = first + separator.size();
    }

    QList<Part> parts;
    for (;;) {
        // Tested before the part limit, so a body with exactly `mostParts` parts still closes
        // normally. Anything after the closing "--" is ignored.
        if (body.mid(at, 2) == "--")
            return parts;
        if (parts.size() == mostParts)
            fail(QStringLiteral("The multipart body has more than %1 parts.").arg(mostParts));
        // Transport padding may follow a boundary before its line break.
        while (at < body.size() && (body[at] == ' ' || body[at] == '\t'))
            ++at;
        if (body.mid(at, 2) != "\r\n")
            fail(QStringLiteral("A multipart boundary line is malformed."));
        at += 2;

        const qsizetype headersEnd = body.indexOf("\r\n\r\n", at);
        const qsizetype next = body.indexOf(separator, at);
        if (next < 0)
            fail(QStringLiteral("The multipart body is not closed."));

        Part part;
        qsizetype content;
        if (body.mid(at, 2) == "\r\n") {
            content = at + 2; // a part without headers
        } else if (headersEnd < 0 || headersEnd > next) {
            fail(QStringLiteral("A multipart part has no end of headers."));
        } else {
            const QList<QByteArray> lines = body.mid(at, headersEnd - at).split('\n');
            for (QByteArray line : lines) {
                // Splitting at '\n' leaves a '\r' on the lines, which trimming removes.
                line = line.trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0)
                    fail(QStringLiteral("A multipart part header is malformed."));
                const QByteArray name = line.left(colon).trimmed().toLower();
                const QByteArray value = line.mid(colon + 1).trimmed();
                if (name == "content-type") {
                    part.contentType = value;
                } else if (name == "content-disposition") {
                    for (const auto& [key, parameter] : parameters(value)) {
                        if (key == "name")
                            part.name = QString::fromUtf8(parameter);
                        else if (key == "filename")
                            part.fileName = QString::fromUtf8(parameter);
                    }
                }
            }
            content = headersEnd + 4;
        }
        part.data = body.mid(content, next - content);
        parts.append(part);
        // Leaves `at` just behind the boundary text, where the loop expects either "--" or a line
        // break.
        at = next + separator.size();
    }
}

} // namespace multipart
