#include "job_queue.h"

void JobQueue::join(QueuedJob* job) {
    m_jobs.append(job);
    if (m_running)
        job->queued(int(m_jobs.size()) - 1, int(m_jobs.size()));
    else
        advance(); // an idle queue is empty: the job starts at once
}

void JobQueue::finish(QueuedJob* job) {
    const qsizetype at = m_jobs.indexOf(job);
    if (at < 0)
        return;
    m_jobs.removeAt(at);
    if (at == 0)
        m_running = false;
    for (qsizetype i = qMax<qsizetype>(at, 1); i < m_jobs.size(); ++i)
        m_jobs[i]->queued(int(i), int(m_jobs.size()));
    advance();
}

bool JobQueue::abandon(QueuedJob* job) {
    if (m_abandoned || !m_running || m_jobs.value(0) != job)
        return false;
    m_abandoned = true;
    finish(job);
    return true;
}

void JobQueue::advance() {
    if (m_closed || m_running || m_jobs.isEmpty())
        return;
    m_running = true;
    QueuedJob* next = m_jobs.first();
    next->queued(0, int(m_jobs.size()));
    next->start();
}
