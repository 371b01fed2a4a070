#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>

// Lets a task run on by itself, with nobody awaiting it. What it throws is caught and written to
// the diagnostic console after `what` (what the task was doing), so a failure is never lost
// silently. The task itself must release what it holds when it ends, also by an exception.
void startDetached(QCoro::Task<> task, QString what);

// Detached tasks that have not ended yet.
int detachedTasksRunning();

// For a program's last moments, once its event loop has ended: runs the loop on until every
// detached task has ended, or `limit` has passed, then deletes the objects whose deletion was
// deferred and gives the libraries' own threads a moment to take what those deletions queued. A
// task still suspended when the program ends is never resumed, and what it holds is lost.
void finishBackgroundWork(std::chrono::milliseconds limit);
