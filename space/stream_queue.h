#pragma once

#include "space/event_stream.h"
#include "space/http_server.h"
#include "space/job_queue.h"
#include "space/space_protocol.h"
#include "space/translation_job.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

class StreamQueue;

// One job of a client that speaks server-sent events. Its messages go to its own stream
// (protocol sse) or to its session's (sse_v1 and later), each naming the job's event_id.
class StreamJob : public QObject, public QueuedJob {
    Q_OBJECT

public:
    StreamJob(StreamQueue& owner, QString eventId, QString sessionHash, int fnIndex);

    const QString& eventId() const { return m_eventId; }
    const QString& sessionHash() const { return m_sessionHash; }
    // The job's data; once it has joined, the job is ready for the engine.
    void setData(QJsonArray data);
    // The job has joined the queue: it asks for its data unless it has it already.
    void joined();
    // The job's own stream (protocol sse); null for jobs of a shared session stream.
    EventStream* stream() const { return m_stream; }
    void setStream(EventStream* stream) { m_stream = stream; }

    void queued(int rank, int size) override;
    void start() override;
    // Stops the job: a waiting one leaves the queue, a running one stops generating. It ends
    // with a failed "process_completed".
    void cancel(const QString& reason);
    // Its coroutine is still under way (the job deletes itself when it ends).
    bool isRunning() const { return m_running; }

private:
    enum class State { Joining, AwaitingData, Ready, Processing, Done };

    QCoro::Task<> process();
    void announceStart();
    void generated(const QJsonArray& outputs);
    void complete(const JobOutcome& outcome);
    void send(QJsonObject message);

    StreamQueue& m_owner;
    QString m_eventId;
    QString m_sessionHash;
    int m_fnIndex;
    QJsonArray m_data;
    bool m_hasData = false;
    State m_state = State::Joining;
    bool m_cancelled = false;
    bool m_running = false;
    bool m_engineFree = false;
    QString m_cancelReason;
    int m_queueSize = 0;
    std::optional<QJsonArray> m_lastOutputs;
    QPointer<EventStream> m_stream;
    QTimer m_patience;
};

// The queue routes of a Space that plays Gradio 4.x or later: joining, the streams, the data of
// protocol sse, and cancelling.
class StreamQueue : public QObject {
    Q_OBJECT

public:
    struct Timing {
        std::chrono::milliseconds heartbeat{15'000};
        std::chrono::milliseconds pace{0}; // between the steps of a generating job; 0: none
        // For a job's data once it is asked for (sse), and for a session's stream to open once
        // messages wait for it (sse_v1 on).
        std::chrono::milliseconds answer{5'000};
    };

    StreamQueue(SpaceProtocol protocol, JobQueue& queue, TranslationRunner& runner, Timing timing,
                QObject* parent = nullptr);
    ~StreamQueue() override;

    // sse: GET {prefix}/queue/join?fn_index=N&session_hash=S opens the job's own stream.
    void openJobStream(const HttpRequest& request, HttpResponder&& responder);
    // sse: POST {prefix}/queue/data brings the data of the job named by its event_id.
    HttpResponse receiveData(const QJsonObject& body);
    // sse_v1 on: POST {prefix}/queue/join with the job's data answers its event_id.
    HttpResponse join(const QJsonObject& body);
    // sse_v1 on: GET {prefix}/queue/data?session_hash=S, the stream of all the session's jobs.
    void openSessionStream(const HttpRequest& request, HttpResponder&& responder);
    // POST {prefix}/cancel with {session_hash, fn_index, event_id}.
    HttpResponse cancel(const QJsonObject& body);

private:
    friend class StreamJob;

    struct Session {
        QPointer<EventStream> stream;
        QList<StreamJob*> jobs;         // not yet completed
        QList<QJsonObject> undelivered; // sent while no stream was open
        // Since when the undelivered messages have waited for a stream.
        std::chrono::steady_clock::time_point unclaimedSince;
    };

    StreamJob* find(const QString& eventId) const;
    void deliver(StreamJob& job, const QJsonObject& message);
    void finished(StreamJob& job);
    // Ends a session's stream once it has nothing pending: "close_stream" first in sse_v3.
    void closeIfIdle(const QString& sessionHash);
    // Forgets the sessions whose messages have waited for a stream longer than a client is given
    // to open one, cancelling their jobs: a client that never comes for them cannot pile them up.
    void dropUnclaimedSessions();
    QString nextEventId();

    SpaceProtocol m_protocol;
    JobQueue& m_queue;
    TranslationRunner& m_runner;
    Timing m_timing;
    QHash<QString, StreamJob*> m_jobs; // by event_id
    QHash<QString, Session> m_sessions;
    QTimer m_unclaimed;
    quint64 m_counter = 0;
};
