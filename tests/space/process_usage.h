#pragma once

#include <QStringList>
#include <QtGlobal>

// What a running process holds and has used, as Linux's /proc tells it; -1 when it cannot.

qsizetype openDescriptors(qint64 pid);
qint64 residentKilobytes(qint64 pid);
// Processor time (user and system) used so far, in seconds.
double processorSeconds(qint64 pid);
// The command lines of every process started under `pid`, its children's children included,
// each with its arguments joined by spaces.
QStringList descendantCommandLines(qint64 pid);
