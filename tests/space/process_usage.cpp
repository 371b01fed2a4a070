#include "process_usage.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

qsizetype openDescriptors(qint64 pid) {
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    // Sockets and pipes are links to no file: only System lists them.
    return descriptors.exists()
               ? descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                     .size()
               : -1;
}

qint64 residentKilobytes(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

double processorSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The name in parentheses may hold spaces; the fields after it are counted from its end:
    // utime and stime are the 12th and 13th of them, in clock ticks.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) /
           double(::sysconf(_SC_CLK_TCK));
}
