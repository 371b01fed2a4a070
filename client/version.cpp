/*
 * Orders version strings by cutting each into major, minor and rest, which compareVersions weighs
 * in that order, stopping at the first difference. numericCompare judges each piece run by run, so
 * "3.30" is above "3.6".
 */
#include "client/version.h"

#include <QCollator>
#include <QStringList>

namespace gradio {

namespace {

// Numeric collation: runs of digits compare by their value, other text in the collation order of
// the user's locale. QCollator's own numeric mode is ignored for the C locale, so digit runs are
// compared here.
int numericCompare(const QString& a, const QString& b) {
    static const QCollator collator;
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = a[i].isDigit(), digitB = b[j].isDigit();
        qsizetype endA = i, endB = j;
        while (endA < a.size() && a[endA].isDigit() == digitA)
            ++endA;
        while (endB < b.size() && b[endB].isDigit() == digitB)
            ++endB;
        QStringView runA = QStringView(a).sliced(i, endA - i);
        QStringView runB = QStringView(b).sliced(j, endB - j);
        int result = 0;
        if (digitA && digitB) {
            // One digit is kept so that zero stays "0". Without leading zeros the longer run is
            // the larger number, so no conversion is needed that could overflow: "007" becomes "7"
            // and is below "10".
            while (runA.size() > 1 && runA.front() == '0')
                runA = runA.sliced(1);
            while (runB.size() > 1 && runB.front() == '0')
                runB = runB.sliced(1);
            result = runA.size() != runB.size() ? (runA.size() < runB.size() ? -1 : 1)
                                                : runA.compare(runB);
        } else {
            result = collator.compare(runA, runB);
        }
        if (result != 0)
            return result < 0 ? -1 : 1;
        i = endA;
        j = endB;
    }
    // The runs compared so far were equal, so the string with text left over is the greater.
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

struct Parts {
    QString major, minor, rest;
};

// Missing parts come back empty: "4" gives major "4" with an empty minor and rest.
Parts split(const QString& version) {
    const QStringList parts = (version.isEmpty() ? QString("2.0.0") : version).split('.');
    return {parts.value(0), parts.value(1), parts.mid(2).join('.')};
}

bool preRelease(const QString& rest) {
    return rest.contains('.') || rest.contains('-');
}

} // namespace

int compareVersions(const QString& a, const QString& b) {
    const Parts x = split(a), y = split(b);
    if (const int major = numericCompare(x.major, y.major))
        return major;
    if (const int minor = numericCompare(x.minor, y.minor))
        return minor;
    // Decided before the run comparison, which would put the longer "0-beta.1" above "0"; this way
    // "4.0.0-beta.1" is below "4.0.0".
    if (preRelease(x.rest) != preRelease(y.rest))
        return preRelease(x.rest) ? -1 : 1;
    return numericCompare(x.rest, y.rest);
}

} // namespace gradio
