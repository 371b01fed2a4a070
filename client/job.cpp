#include "client/job.h"

#include "client/http.h"
#include "client/log.h"
#include "failure/failure.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTimer>
#include <QWebSocket>

namespace gradio {

Job::Job(QString endpoint, int fnIndex, QString appBase, QString sessionHash)
    : m_endpoint(std::move(endpoint)), m_fnIndex(fnIndex), m_appBase(std::move(appBase)),
      m_sessionHash(std::move(sessionHash)) {}

Job& Job::on(const QString& type, Listener listener) {
    m_listeners[type].append(std::move(listener));
    return *this;
}

void Job::destroy() {
    m_listeners.clear();
}

void Job::emitEvent(QJsonObject event) {
    if (m_givenUp)
        return;
    event.insert("endpoint", m_endpoint);
    event.insert("fn_index", m_fnIndex);
    const QString type = event.value("type").toString();
    if (type != "log" && !event.contains("time"))
        event.insert("time", eventTime());
    // The listeners of the moment: changes made by a listener count from the next event.
    const QList<Listener> listeners = m_listeners.value(type);
    for (const Listener& listener : listeners)
        listener(event);
}

void Job::statusUpdate(QJsonObject fields) {
    if (m_completion)
        return;
    fields.insert("type", "status");
    fields.insert("queue", true);
    emitEvent(std::move(fields));
}

void Job::fail(const Failure& failure, bool queue, QJsonObject fields) {
    fields.insert("type", "status");
    fields.insert("stage", "error");
    fields.insert("message", failure.detail());
    fields.insert("queue", queue);
    m_failure = failure;
    emitEvent(std::move(fields));
}

void Job::giveUp(const Failure& failure, bool queue) {
    // A job already ending (completed, failed, cancelled) keeps its own outcome.
    if (m_completion || m_closeRequested || m_finished)
        return;
    fail(failure, queue);
    m_givenUp = true;
    closeSocket();
}

void Job::attachSocket(QWebSocket* socket) {
    m_socket = socket;
}

void Job::closeSocket() {
    m_closeRequested = true;
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->close();
    if (m_closer)
        m_closer();
}

void Job::markFinished() {
    m_finished = true;
    const auto callbacks = std::exchange(m_finishCallbacks, {});
    for (const auto& callback : callbacks)
        callback();
}

void Job::whenFinished(std::function<void()> callback) {
    if (m_finished)
        callback();
    else
        m_finishCallbacks.append(std::move(callback));
}

QCoro::Task<> Job::cancel() {
    auto self = shared_from_this(); // the job outlives the reset request
    m_cancelled = true;
    const QJsonObject completion{
        {"type", "status"}, {"stage", "complete"}, {"queue", false}, {"time", eventTime()}};
    recordCompletion(completion);
    emitEvent(completion);
    closeSocket();
    co_await sendCancelRequest();
}

QCoro::Task<> Job::sendCancelRequest() {
    auto self = shared_from_this();
    if (!m_cancelUrl.isEmpty()) {
        const QJsonObject body{
            {"session_hash", m_sessionHash}, {"fn_index", m_fnIndex}, {"event_id", m_cancelEvent}};
        const HttpResult reply =
            co_await httpRequest("POST", QUrl(m_cancelUrl), jsonHeaders(m_token),
                                 QJsonDocument(body).toJson(QJsonDocument::Compact));
        if (!reply.replied)
            qCWarning(lcClient) << "The `/cancel` endpoint could not be called; the server may "
                                   "still run the job.";
        co_return;
    }
    const QJsonObject body{{"fn_index", m_fnIndex}, {"session_hash", m_sessionHash}};
    const HttpResult reply =
        co_await httpRequest("POST", QUrl(m_appBase + "/reset"), jsonHeaders({}),
                             QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (!reply.replied)
        qCWarning(lcClient) << "The `/reset` endpoint could not be called. Subsequent endpoint "
                               "results may be unreliable.";
}

QString eventTime() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

namespace {

struct ResultState {
    bool complete = false;
    std::optional<QJsonObject> kept;
    std::optional<QJsonObject> result;
    std::optional<Failure> failure;
    std::coroutine_handle<> waiter;

    bool done() const { return result || failure; }
    void finish() {
        if (auto waiting = std::exchange(waiter, {}))
            // Resumed from the event loop, not from inside the job's emission.
            QTimer::singleShot(0, [waiting] { waiting.resume(); });
    }
};

// Holds a plain pointer: GCC 12 mishandles co_await operands with non-trivial destructors.
struct ResultAwaiter {
    ResultState* state;
    bool await_ready() const noexcept { return state->done(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<QJsonObject> awaitResult(std::shared_ptr<Job> job) {
    auto state = std::make_shared<ResultState>();
    std::weak_ptr<Job> weakJob = job;
    job->on("data", [state, weakJob](const QJsonObject& event) {
        if (state->done())
            return;
        if (state->complete) {
            state->result = event;
        } else {
            state->kept = event;
            return;
        }
        if (auto running = weakJob.lock())
            running->destroy();
        state->finish();
    });
    job->on("status", [state, weakJob](const QJsonObject& event) {
        if (state->done())
            return;
        const QString stage = event.value("stage").toString();
        if (stage == "complete") {
            if (!state->kept) {
                state->complete = true;
                return;
            }
            state->result = state->kept;
            if (auto running = weakJob.lock())
                running->destroy();
        } else if (stage == "error") {
            const auto running = weakJob.lock();
            state->failure = running && running->failure()
                                 ? *running->failure()
                                 : Failure(Cause::Unusable, event.value("message").toString());
        } else {
            return;
        }
        state->finish();
    });
    // A job whose run ended without an outcome must not leave the caller waiting.
    job->whenFinished([state, weakJob] {
        if (state->done())
            return;
        state->failure = Failure(Cause::ConnectionLost, QString("The job ended without a result."));
        state->finish();
    });

    co_await ResultAwaiter{state.get()};
    if (state->failure)
        throw *state->failure;
    co_return *state->result;
}

} // namespace gradio
