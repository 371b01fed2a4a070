#include "space/job_queue.h"

void JobQueue::join(QueuedJob* job) {
    m_jobs.append({job});
    job->queued(int(m_jobs.size()) - 1, int(m_jobs.size()));
}

void JobQueue::ready(QueuedJob* job) {
    const qsizetype at = indexOf(job);
    if (at < 0 || m_jobs[at].ready)
        return;
    m_jobs[at].ready = true;
    advance();
}

void JobQueue::finish(QueuedJob* job) {
    const qsizetype at = indexOf(job);
    if (at < 0)
        return;
    m_jobs.removeAt(at);
    if (job == m_running)
        m_running = nullptr;
    for (qsizetype i = at; i < m_jobs.size(); ++i) {
        if (m_jobs[i].job != m_running)
            m_jobs[i].job->queued(int(i), int(m_jobs.size()));
    }
    advance();
}

bool JobQueue::abandon(QueuedJob* job) {
    if (m_abandoned || !job || m_running != job)
        return false;
    m_abandoned = true;
    finish(job);
    return true;
}

void JobQueue::advance() {
    if (m_closed || m_running)
        return;
    for (const Entry& entry : std::as_const(m_jobs)) {
        if (entry.ready) {
            m_running = entry.job;
            m_running->start();
            return;
        }
    }
}

qsizetype JobQueue::indexOf(const QueuedJob* job) const {
    for (qsizetype i = 0; i < m_jobs.size(); ++i) {
        if (m_jobs[i].job == job)
            return i;
    }
    return -1;
}
