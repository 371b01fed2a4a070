#pragma once

#include "failure/failure.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

namespace gradio {

// A listener of job events.
using Listener = std::function<void(const QJsonObject&)>;

// The emitter of one running job: "status", "data" and "log" events reach the listeners of their
// type, in the order the listeners were added. No event is emitted while submit() runs.
class Job : public std::enable_shared_from_this<Job> {
public:
    Job(QString endpoint, int fnIndex, QString appBase, QString sessionHash);

    Job& on(const QString& type, Listener listener);
    // Marks the job complete, closes its socket and asks the server to reset; completes once the
    // reset request has finished.
    QCoro::Task<> cancel();
    void destroy();

    const QString& endpoint() const { return m_endpoint; }
    int fnIndex() const { return m_fnIndex; }

    // Used by the job's own run (client side); not for callers.
    void emitEvent(QJsonObject event);
    // Emits a status event of the queue unless a completion is recorded.
    void statusUpdate(QJsonObject fields);
    // Emits the error status event of `failure` (its detail as the message, beside `fields`) and
    // keeps the failure as the job's outcome.
    void fail(const Failure& failure, bool queue, QJsonObject fields = {});
    const std::optional<Failure>& failure() const { return m_failure; }
    // Ends a job still running with an error status, as its time limit does: its socket or stream
    // is closed, and nothing that comes later (a late HTTP reply) is reported.
    void giveUp(const Failure& failure, bool queue);
    void recordCompletion(QJsonObject completion) { m_completion = std::move(completion); }
    const std::optional<QJsonObject>& completion() const { return m_completion; }
    bool cancelled() const { return m_cancelled; }
    bool closeRequested() const { return m_closeRequested; }
    void attachSocket(QWebSocket* socket);
    // Stops listening: closes the job's socket, or tells its stream reader through the closer.
    void closeSocket();
    void setCloser(std::function<void()> closer) { m_closer = std::move(closer); }
    // Servers with streams stop a job by POST to this address, naming its event once known;
    // without it, cancel asks "/reset" as 3.x servers want.
    void setCancelRequest(QString url) { m_cancelUrl = std::move(url); }
    // The connection's token, sent with the cancel like every other request (the 3.x reset goes
    // without it, as it always has: the closed socket has ended the job by then).
    void setToken(QString token) { m_token = std::move(token); }
    void setCancelEvent(QJsonValue eventId) { m_cancelEvent = std::move(eventId); }
    // The reset or cancel request of cancel().
    QCoro::Task<> sendCancelRequest();
    void markFinished();
    // Called once when the job's run is over (after its last event).
    void whenFinished(std::function<void()> callback);

private:
    QString m_endpoint;
    int m_fnIndex;
    QString m_appBase;
    QString m_sessionHash;
    QMap<QString, QList<Listener>> m_listeners;
    std::optional<QJsonObject> m_completion;
    std::optional<Failure> m_failure;
    QPointer<QWebSocket> m_socket;
    std::function<void()> m_closer;
    QString m_cancelUrl;
    QString m_token;
    QJsonValue m_cancelEvent;
    bool m_cancelled = false;
    bool m_closeRequested = false;
    bool m_finished = false;
    bool m_givenUp = false;
    QList<std::function<void()>> m_finishCallbacks;
};

// The current moment as a job event carries it.
QString eventTime();

// Runs a submitted job to its result: the data event, by the rules of predict. Throws the
// Failure of the first error status event.
QCoro::Task<QJsonObject> awaitResult(std::shared_ptr<Job> job);

} // namespace gradio
