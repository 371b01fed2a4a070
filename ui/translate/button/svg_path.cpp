/*
 * Turns SVG path data into a painter path. A small cursor reads letters and numbers off the
 * string; the parser takes a command, reads the numbers it needs and repeats it while more numbers
 * follow. The current point, the subpath's start, the last control point and the previous command
 * carry over from one use to the next, because relative and smooth forms build on them.
 */
#include "ui/translate/button/svg_path.h"

#include <QChar>
#include <cmath>

namespace {

// A cursor over the path data that only moves forward. Its methods skip spaces and commas first,
// so callers need not care how the parts are separated.
class Reader {
public:
    explicit Reader(const QString& data) : m_data(data) {}

    void skipSeparators() {
        while (m_at < m_data.size() && (m_data[m_at].isSpace() || m_data[m_at] == u','))
            ++m_at;
    }
    bool atEnd() {
        skipSeparators();
        return m_at >= m_data.size();
    }
    // The next command letter, if the next thing is one.
    std::optional<QChar> command() {
        skipSeparators();
        if (m_at < m_data.size() && m_data[m_at].isLetter())
            return m_data[m_at++];
        return std::nullopt;
    }
    bool numberNext() {
        skipSeparators();
        if (m_at >= m_data.size())
            return false;
        const QChar c = m_data[m_at];
        // Only looks, without moving on. A lone sign or point passes here and is then refused by
        // number().
        return c.isDigit() || c == u'-' || c == u'+' || c == u'.';
    }
    // A number: sign, digits with at most one point, optional exponent. A second point or a
    // sign starts the next number.
    std::optional<double> number() {
        skipSeparators();
        const qsizetype start = m_at;
        if (m_at < m_data.size() && (m_data[m_at] == u'-' || m_data[m_at] == u'+'))
            ++m_at;
        bool digits = false;
        while (m_at < m_data.size() && m_data[m_at].isDigit()) {
            ++m_at;
            digits = true;
        }
        if (m_at < m_data.size() && m_data[m_at] == u'.') {
            ++m_at;
            while (m_at < m_data.size() && m_data[m_at].isDigit()) {
                ++m_at;
                digits = true;
            }
        }
        // A sign or a point without digits is no number, but ".5" and "5." both get past this
        // test. The text "0.5.5-3" reads as 0.5, .5 and -3.
        if (!digits)
            return std::nullopt;
        if (m_at < m_data.size() && (m_data[m_at] == u'e' || m_data[m_at] == u'E')) {
            qsizetype exponent = m_at + 1;
            if (exponent < m_data.size() && (m_data[exponent] == u'-' || m_data[exponent] == u'+'))
                ++exponent;
            // The "e" is taken only with digits behind it; otherwise the cursor stays before it
            // and the letter is read as the next command.
            if (exponent < m_data.size() && m_data[exponent].isDigit()) {
                m_at = exponent;
                while (m_at < m_data.size() && m_data[m_at].isDigit())
                    ++m_at;
            }
        }
        bool ok = false;
        const double value = m_data.mid(start, m_at - start).toDouble(&ok);
        // A value too large for a double, such as 1e999, is refused here.
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        return value;
    }

private:
    // Held by reference: the string must outlive the reader.
    const QString& m_data;
    qsizetype m_at = 0;
};

// How many numbers one use of a command takes.
int argumentCount(QChar command) {
    switch (command.toUpper().unicode()) {
    case 'M':
    case 'L':
    case 'T':
        return 2;
    case 'H':
    case 'V':
        return 1;
    case 'C':
        return 6;
    case 'S':
    case 'Q':
        return 4;
    case 'Z':
        return 0;
    default:
        // Letters not listed, the elliptical arc "A" among them, make the parser refuse the whole
        // path.
        return -1;
    }
}

} // namespace

// All or nothing: a fault anywhere gives no path, not the part read so far. Empty data is no fault
// and gives an empty path.
std::optional<QPainterPath> parseSvgPath(const QString& data) {
    Reader reader(data);
    QPainterPath path;
    QPointF current, subpathStart, lastControl;
    QChar previous;
    bool closed = false;
    std::optional<QChar> command = reader.command();
    if (!reader.atEnd() && (!command || command->toUpper() != u'M'))
        return std::nullopt;

    while (command) {
        const int count = argumentCount(*command);
        if (count < 0)
            return std::nullopt;
        const bool relative = command->isLower();
        const QChar kind = command->toUpper();
        bool first = true;
        do {
            double a[6] = {};
            for (int i = 0; i < count; ++i) {
                auto value = reader.number();
                if (!value)
                    return std::nullopt;
                a[i] = *value;
            }
            // A copy taken anew for each repetition. The cases below move `current` before their
            // last point() calls, and those must still count from where the command began.
            const QPointF origin = relative ? current : QPointF();
            auto point = [&](int i) { return origin + QPointF(a[i], a[i + 1]); };
            // The reflection of the last control point, for the smooth forms.
            auto reflected = [&](QChar after1, QChar after2) {
                // With the current point at (10, 10) and the last control point at (8, 6), the
                // reflection is (12, 14). After any other kind of command the current point itself
                // serves.
                return (previous == after1 || previous == after2) ? 2 * current - lastControl
                                                                  : current;
            };
            QChar done = kind;
            // A drawing command right after a closepath starts a new subpath where the closed
            // one began.
            if (closed && kind != u'M' && kind != u'Z')
                path.moveTo(current);
            closed = kind == u'Z';
            switch (kind.unicode()) {
            case 'M':
                current = point(0);
                if (first) {
                    path.moveTo(current);
                    subpathStart = current;
                } else {
                    path.lineTo(current); // pairs after the first are linetos
                    done = u'L';
                }
                break;
            case 'L':
                current = point(0);
                path.lineTo(current);
                break;
            case 'H':
                current.setX(relative ? current.x() + a[0] : a[0]);
                path.lineTo(current);
                break;
            case 'V':
                current.setY(relative ? current.y() + a[0] : a[0]);
                path.lineTo(current);
                break;
            case 'C':
                lastControl = point(2);
                current = point(4);
                path.cubicTo(point(0), lastControl, current);
                break;
            case 'S': {
                // Must come before the next two lines, which overwrite the control point and the
                // current point it is worked out from.
                const QPointF control1 = reflected(u'C', u'S');
                lastControl = point(0);
                current = point(2);
                path.cubicTo(control1, lastControl, current);
                break;
            }
            case 'Q':
                lastControl = point(0);
                current = point(2);
                path.quadTo(lastControl, current);
                break;
            case 'T':
                // The reflected point is stored as the new control point, so that a run of "T"
                // commands keeps reflecting from one to the next.
                lastControl = reflected(u'Q', u'T');
                current = point(0);
                path.quadTo(lastControl, current);
                break;
            case 'Z':
                path.closeSubpath();
                // The pen goes back to the start, so in "M1 1h4v4zl2 0" the last line runs from
                // (1, 1) to (3, 1).
                current = subpathStart;
                break;
            }
            // Kept in upper case, so relative and absolute forms follow on from each other; a
            // repeated "S" finds itself here.
            previous = done;
            first = false;
        } while (count > 0 && reader.numberNext());
        if (reader.atEnd())
            break;
        command = reader.command();
        // Something other than a letter stands where a command is due, such as a number after "Z".
        if (!command)
            return std::nullopt;
    }
    return path;
}
