#include "tests/space/process_usage.h"

#include <QDir>
#include <QFile>
#include <QMultiHash>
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

QStringList descendantCommandLines(qint64 pid) {
    // Parents from each process's stat line: the field after the name in parentheses.
    QMultiHash<qint64, qint64> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.insert(fields[1].toLongLong(), child);
    }
    QStringList commands;
    QList<qint64> pending = children.values(pid);
    while (!pending.isEmpty()) {
        const qint64 next = pending.takeFirst();
        pending += children.values(next);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(next));
        if (cmdline.open(QIODevice::ReadOnly))
            commands += QString::fromLocal8Bit(cmdline.readAll().replace('\0', ' ').trimmed());
    }
    return commands;
}
