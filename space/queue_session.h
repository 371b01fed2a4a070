#pragma once

#include "space/job_queue.h"
#include "space/translation_job.h"
#include "space/websocket_connection.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

// One client on the queue socket: hands out the "send_hash" → "estimation" → "send_data" →
// "process_starts" → "process_completed" sequence. The job's data is asked for as soon as it
// joins, and it runs when its turn comes with its data there. It deletes itself once the socket
// is gone and the engine no longer works for it.
class QueueSession : public QObject, public QueuedJob {
    Q_OBJECT

public:
    struct Timing {
        std::chrono::milliseconds pace{0};       // between the steps of a generating job; 0: none
        std::chrono::milliseconds answer{5'000}; // for the job's data once it is asked for
    };

    QueueSession(std::unique_ptr<WebSocketConnection> socket, JobQueue& queue,
                 TranslationRunner& runner, Timing timing, QObject* parent);
    ~QueueSession() override;

    void queued(int rank, int size) override;
    void start() override;

private:
    enum class State { AwaitingHash, AwaitingData, Ready, Processing, Done };

    void receive(const QString& message);
    void join(const QJsonObject& hash);
    QCoro::Task<> process(QJsonArray data);
    void generated(const QJsonArray& outputs);
    // Kept out of the coroutine: GCC 12 mishandles braced initialiser lists inside one.
    void announceStart();
    void complete(const JobOutcome& outcome);
    void send(const QJsonObject& message);
    void close(WebSocketCloseCode code, const QString& reason);
    void disconnected();

    std::unique_ptr<WebSocketConnection> m_socket;
    JobQueue& m_queue;
    TranslationRunner& m_runner;
    Timing m_timing;
    int m_fnIndex = 0;
    bool m_gone = false;       // the client left while its job ran
    bool m_engineFree = false; // the job's engine work is done (only its steps are left)
    State m_state = State::AwaitingHash;
    int m_queueSize = 0;
    QJsonArray m_data;
    QTimer m_patience;
};
