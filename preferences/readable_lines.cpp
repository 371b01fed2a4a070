#include "preferences/readable_lines.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace readable_lines {

namespace {

// Whether the line ends where it stands, read as QSettings reads it: a backslash escapes the
// character after it, quotation marks pair up, and a semicolon outside them starts a comment.
bool endsOnItsOwnLine(QStringView line) {
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'\\') {
            if (++i == line.size())
                return false; // continued on the next line
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (c == u';' && !quoted) {
            return true;
        }
    }
    return !quoted;
}

// Whether a section header names the general section, the one of keys outside any group.
bool isGeneral(QStringView header) {
    const qsizetype end = header.indexOf(u']');
    const QStringView name = header.first(end < 0 ? header.size() : end).sliced(1).trimmed();
    return name.compare(u"general", Qt::CaseInsensitive) == 0;
}

} // namespace

bool notUtf8(const QByteArray& bytes) {
    const auto encoding = QStringConverter::encodingForData(bytes);
    return encoding && *encoding != QStringConverter::Utf8;
}

QByteArray of(const QByteArray& bytes, const QStringList& keys) {
    QStringDecoder decode(
        QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
    const QString text = decode(bytes);
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
    QString kept = QStringLiteral("[General]\n");
    bool general = true; // keys before the first section header are general too
    for (const QString& line : text.split(lineBreak, Qt::SkipEmptyParts)) {
        const QStringView trimmed = QStringView(line).trimmed();
        if (trimmed.startsWith(u'[')) {
            general = isGeneral(trimmed);
            continue;
        }
        const qsizetype equals = trimmed.indexOf(u'=');
        if (general && equals > 0 && keys.contains(trimmed.first(equals).trimmed()) &&
            endsOnItsOwnLine(trimmed)) {
            kept += trimmed;
            kept += u'\n';
        }
    }
    return kept.toUtf8();
}

} // namespace readable_lines
