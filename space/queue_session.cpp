/*
 * Walks one WebSocket client through a job: its hash, a place in the shared queue, its data, its
 * turn and its result. receive() moves m_state on as messages come, and start() hands over to the
 * process() coroutine when the turn has come. One timer limits the waits for the client. The place
 * in the queue is given back by finish() or abandon(), and m_state, m_engineFree and m_gone tell
 * which of them is due when the client leaves.
 */
#include "space/queue_session.h"

#include "background/detached_task.h"
#include "space/app_description.h"
#include "space/generation.h"

#include <QJsonDocument>

namespace {

// How long a client may take to send its hash.
constexpr std::chrono::milliseconds hashPatience{10'000};

// Text that does not parse gives a null document, so it ends as nullopt just like a JSON array.
std::optional<QJsonObject> parseObject(const QString& message) {
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

// toInt() gives 0 for a number with a fraction, so 1.5 is compared with 0 and refused instead of
// passing for endpoint 0.
bool isEndpointIndex(const QJsonValue& value) {
    return value.isDouble() && value.toDouble() == value.toInt() &&
           app_description::inputCount(value.toInt()) > 0;
}

} // namespace

QueueSession::QueueSession(std::unique_ptr<WebSocketConnection> socket, JobQueue& queue,
                           TranslationRunner& runner, Timing timing, QObject* parent)
    : QObject(parent), m_socket(std::move(socket)), m_queue(queue), m_runner(runner),
      m_timing(timing) {
    m_patience.setSingleShot(true);
    connect(&m_patience, &QTimer::timeout, this, [this] {
        close(WebSocketCloseCode::PolicyViolated,
              QStringLiteral("The client took too long to answer."));
    });
    connect(m_socket.get(), &WebSocketConnection::textMessageReceived, this,
            &QueueSession::receive);
    connect(m_socket.get(), &WebSocketConnection::disconnected, this, &QueueSession::disconnected);
    send({{"msg", "send_hash"}});
    m_patience.start(hashPatience);
}

QueueSession::~QueueSession() {
    // The socket outlives the members its signals reach: they must not reach them now.
    m_socket->disconnect(this);
    if (m_state == State::AwaitingData || m_state == State::Ready)
        m_queue.finish(this);
}

// With an average of 4, rank 2 in a queue of 5 gives a rank_eta of 4 × 3 = 12 and a queue_eta of
// 20. The size is kept for the later "process_starts" message.
void QueueSession::queued(int rank, int size) {
    m_queueSize = size;
    const double average = m_runner.averageDuration();
    send({
        {"msg", "estimation"},
        {"rank", rank},
        {"queue_size", size},
        {"avg_event_process_time", average},
        {"avg_event_concurrent_process_time", average},
        {"rank_eta", average * (rank + 1)},
        {"queue_eta", average * size},
    });
}

void QueueSession::start() {
    startDetached(process(std::exchange(m_data, {})),
                  QStringLiteral("Processing a queued job failed"));
}

void QueueSession::receive(const QString& message) {
    const std::optional<QJsonObject> object = parseObject(message);
    switch (m_state) {
    case State::AwaitingHash:
        if (object)
            join(*object);
        else
            close(WebSocketCloseCode::ProtocolError,
                  QStringLiteral("Expected a JSON object with the session hash."));
        break;
    case State::AwaitingData:
        // A missing fn_index reads as -1 and not as 0, so it cannot pass for endpoint 0.
        if (object && (*object)[QLatin1String("data")].isArray() &&
            (*object)[QLatin1String("fn_index")].toInt(-1) == m_fnIndex) {
            m_patience.stop();
            m_data = (*object)[QLatin1String("data")].toArray();
            // Set before ready(), which may start the job at once: process() then moves the state
            // on to Processing, and setting Ready afterwards would undo that.
            m_state = State::Ready;
            m_queue.ready(this);
        } else {
            // Bad data ends the job through complete(), so the client gets a failed result and a
            // normal close, and the place in the queue is freed.
            complete({false, QJsonObject{{"error", "The job's data is missing or malformed."}}});
        }
        break;
    case State::Ready:
    case State::Processing:
    case State::Done:
        break; // nothing is asked of the client now
    }
}

void QueueSession::join(const QJsonObject& hash) {
    // Servers before 3.6 took {"hash": …}; later ones take {"fn_index": …, "session_hash": …}.
    const bool current = hash[QLatin1String("session_hash")].isString() &&
                         hash[QLatin1String("fn_index")].isDouble();
    if (!current && !hash[QLatin1String("hash")].isString()) {
        close(WebSocketCloseCode::ProtocolError,
              QStringLiteral("Expected the session hash and fn_index."));
        return;
    }
    m_patience.stop();
    if (current && !isEndpointIndex(hash[QLatin1String("fn_index")])) {
        m_state = State::Done;
        send({{"msg", "process_completed"},
              {"success", false},
              {"output", QJsonObject{{"error", "There is no endpoint with this fn_index."}}}});
        close(WebSocketCloseCode::Normal, QString());
        return;
    }
    if (m_queue.isFull()) {
        m_state = State::Done;
        send({{"msg", "queue_full"}});
        close(WebSocketCloseCode::Normal, QString());
        return;
    }
    // The older form names no endpoint, so it stands for runIndex, and the data must then carry
    // that same fn_index.
    m_fnIndex = current ? hash[QLatin1String("fn_index")].toInt() : app_description::runIndex;
    // This state and Ready mark a place held in the queue before the job runs: close(),
    // disconnected() and the destructor give it back when they see either.
    m_state = State::AwaitingData;
    m_queue.join(this);
    // Asked now rather than at its turn: a job whose client is slow to answer, or never does,
    // then holds up no other.
    send({{"msg", "send_data"}});
    m_patience.start(m_timing.answer);
}

QCoro::Task<> QueueSession::process(QJsonArray data) {
    m_patience.stop();
    m_state = State::Processing;
    announceStart();
    const JobOutcome outcome = co_await m_runner.run(m_fnIndex, std::move(data));
    // Done can only come from disconnected() here, after abandon() let the next job go ahead. The
    // queue must hear when that left-over work is over.
    if (m_state == State::Done)
        m_queue.abandonedEnded(); // its client left while the engine worked for it
    m_engineFree = true;
    // An abandoned job has m_gone set too, so it gives out no steps and goes straight to its
    // deletion below.
    if (!m_gone) {
        const bool* gone = &m_gone;
        co_await generateSteps(
            outcome, m_timing.pace, [this](const QJsonArray& outputs) { generated(outputs); },
            [gone] { return *gone; });
    }
    if (m_state == State::Done) {
        deleteLater(); // the client left while the job generated: its place is already free
        co_return;
    }
    complete(outcome);
}

void QueueSession::generated(const QJsonArray& outputs) {
    send({{"msg", "process_generating"},
          {"success", true},
          {"output", QJsonObject{{"data", outputs}, {"is_generating", true}}}});
}

void QueueSession::announceStart() {
    send({{"msg", "process_starts"}, {"rank", m_queueSize}, {"eta", m_runner.averageDuration()}});
}

// Frees the place before the result is sent. When the socket is no longer open the session deletes
// itself here; otherwise the close leads to disconnected(), which does it.
void QueueSession::complete(const JobOutcome& outcome) {
    m_patience.stop();
    const bool connected = m_socket->isOpen();
    m_state = State::Done;
    m_queue.finish(this);
    if (!connected) {
        deleteLater();
        return;
    }
    send({{"msg", "process_completed"}, {"success", outcome.success}, {"output", outcome.output}});
    close(WebSocketCloseCode::Normal, QString());
}

void QueueSession::send(const QJsonObject& message) {
    m_socket->sendTextMessage(
        QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void QueueSession::close(WebSocketCloseCode code, const QString& reason) {
    m_patience.stop();
    if (m_state == State::AwaitingData || m_state == State::Ready)
        m_queue.finish(this);
    // A running job keeps its state, because process() takes Done to mean that its place has been
    // given up already.
    if (m_state != State::Processing)
        m_state = State::Done;
    m_socket->close(code, reason);
}

void QueueSession::disconnected() {
    // The coroutine still uses this object, so it is not deleted here but once process() has come
    // to its end. If abandon() refuses, the state stays Processing and complete() frees the place
    // later.
    if (m_state == State::Processing) {
        m_gone = true; // a generating job stops; complete() then cleans up
        if (m_engineFree) {
            // Only its steps were left: the place in the queue is free at once.
            m_state = State::Done;
            m_queue.finish(this);
        } else if (m_queue.abandon(this)) {
            // The engine's work for it goes on, but the next job need not wait for it.
            m_state = State::Done;
        }
        return;
    }
    if (m_state == State::AwaitingData || m_state == State::Ready)
        m_queue.finish(this);
    m_state = State::Done;
    deleteLater();
}
