#pragma once

#include <QList>

// One job waiting for, or holding, the engine.
class QueuedJob {
public:
    virtual ~QueuedJob() = default;
    // Where the job stands: `rank` jobs joined before it and are still in the queue, `size` jobs
    // are in the queue in all.
    virtual void queued(int rank, int size) = 0;
    // The job's turn has come; it calls JobQueue::finish once it no longer needs the engine.
    virtual void start() = 0;
};

// Jobs take the engine one at a time, in the order they joined, among those that have their data:
// a job still waiting for its client's data lets the ready ones behind it go first, so that a
// client that never sends it holds up nobody but itself.
class JobQueue {
public:
    explicit JobQueue(int capacity) : m_capacity(capacity) {}

    bool isFull() const { return m_closed || m_jobs.size() >= m_capacity; }

    // Adds a job at the end (the caller checks isFull first) and tells it where it stands. It
    // waits for its data until it says it is ready.
    void join(QueuedJob* job);
    // The job has its data: it takes the engine when its turn comes (at once when it is free).
    void ready(QueuedJob* job);
    // Takes a job out, whether it was waiting or done with the engine, and moves the others up.
    void finish(QueuedJob* job);
    // Takes out the running job whose client has left while the engine still works for it, so
    // that the next job need not wait for an answer nobody will read. One such job at a time, so
    // that clients that leave cannot pile work up: false while another one's work still runs.
    bool abandon(QueuedJob* job);
    // The abandoned job's engine work has ended.
    void abandonedEnded() { m_abandoned = false; }
    // No job starts any more, and the queue counts as full: the server is ending.
    void close() { m_closed = true; }

private:
    struct Entry {
        QueuedJob* job;
        bool ready = false;
    };

    void advance();
    qsizetype indexOf(const QueuedJob* job) const;

    int m_capacity;
    QList<Entry> m_jobs; // in the order they joined, the running one included
    QueuedJob* m_running = nullptr;
    bool m_abandoned = false;
    bool m_closed = false;
};
