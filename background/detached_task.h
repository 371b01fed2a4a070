#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// Lets a task run on by itself, with nobody awaiting it. What it throws is caught and written to
// the diagnostic console after `what` (what the task was doing), so a failure is never lost
// silently. The task itself must release what it holds when it ends, also by an exception.
void startDetached(QCoro::Task<> task, QString what);
