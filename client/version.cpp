#include "version.h"

#include <QCollator>
#include <QStringList>

namespace gradio {

namespace {

int numericCompare(const QString& a, const QString& b) {
    QCollator collator;
    collator.setNumericMode(true);
    const int result = collator.compare(a, b);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

struct Parts {
    QString major, minor, rest;
};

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
    if (preRelease(x.rest) != preRelease(y.rest))
        return preRelease(x.rest) ? -1 : 1;
    return numericCompare(x.rest, y.rest);
}

} // namespace gradio
