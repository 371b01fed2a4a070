#include "tests/client/memory_use.h"

#include <QFile>

namespace memory_use {

namespace {

// A "Vm...:   1234 kB" line of /proc/self/status.
qint64 statusKb(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

bool resetPeak() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

qint64 residentKb() {
    return statusKb("VmRSS");
}

qint64 peakKb() {
    return statusKb("VmHWM");
}

} // namespace memory_use
