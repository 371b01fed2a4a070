#include "client/job_run.h"

#include "client/files.h"
#include "client/http.h"
#include "client/log.h"
#include "client/queue_messages.h"
#include "client/settings.h"
#include "client/socket_feed.h"
#include "client/sse_job.h"
#include "client/version.h"
#include "failure/failure.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

namespace gradio {

namespace {

bool usesQueue(const QJsonObject& config, int fnIndex) {
    const QJsonArray dependencies = config.value("dependencies").toArray();
    if (fnIndex < 0 || fnIndex >= dependencies.size())
        return false;
    const QJsonValue queue = dependencies.at(fnIndex).toObject().value("queue");
    if (queue.isBool())
        return queue.toBool();
    return queue.isNull() && config.value("enable_queue").toBool();
}

void send(QWebSocket* socket, const QJsonObject& message) {
    socket->sendTextMessage(
        QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

QCoro::Task<> runHttp(JobContext context, std::shared_ptr<Job> job, QJsonObject request) {
    job->emitEvent({{"type", "status"}, {"stage", "pending"}, {"queue", false}});
    QString label = job->endpoint();
    if (!label.startsWith('/'))
        label.prepend('/');
    request.insert("session_hash", context.sessionHash);
    try {
        const PostResult reply = co_await post_data(context.apiBase + "/run" + label, request,
                                                    context.token, RequestKind::Job);
        const QJsonObject body = reply.body.toObject();
        if (reply.status == 200 && !body.value("data").isArray()) {
            job->fail(Failure(Cause::Unusable, unreadableResultText()), false);
        } else if (reply.status == 200) {
            job->emitEvent(dataEvent(context, body.value("data").toArray()));
            job->emitEvent({{"type", "status"},
                            {"stage", "complete"},
                            {"eta", body.value("average_duration")},
                            {"queue", false}});
        } else {
            job->fail(spaceError(body.value("error")), false);
        }
    } catch (const Failure& failure) {
        job->fail(failure, false);
    }
}

// Closes the queue's socket without a word and lets the event loop delete it, however the run
// ends.
struct SocketDisposal {
    void operator()(QWebSocket* socket) const {
        socket->abort();
        socket->deleteLater();
    }
};

// Marks the job finished however its run ends, so that nobody waits for it for ever.
class FinishedOnExit {
public:
    explicit FinishedOnExit(std::shared_ptr<Job> job) : m_job(std::move(job)) {}
    FinishedOnExit(const FinishedOnExit&) = delete;
    FinishedOnExit& operator=(const FinishedOnExit&) = delete;
    ~FinishedOnExit() { m_job->markFinished(); }

private:
    std::shared_ptr<Job> m_job;
};

QCoro::Task<> runQueue(JobContext context, std::shared_ptr<Job> job, QJsonObject request) {
    job->emitEvent({{"type", "status"}, {"stage", "pending"}, {"queue", true}});

    QUrl url(context.queueBase + "/queue/join");
    if (context.jwt) {
        QUrlQuery query(url);
        query.addQueryItem("__sign", *context.jwt);
        url.setQuery(query);
    }
    const std::unique_ptr<QWebSocket, SocketDisposal> owned(new QWebSocket());
    QWebSocket* socket = owned.get();
    job->attachSocket(socket);
    // Opening is one request like any other; once in the queue, the server may stay quiet longer.
    SocketFeed feed(socket, settings::requestLimit());
    QNetworkRequest opening(url);
    if (!context.token.isEmpty())
        opening.setRawHeader("Authorization", "Bearer " + context.token.toUtf8());
    socket->open(opening);

    const auto closeSocket = [&] {
        feed.setLimit(std::min(settings::requestLimit(), std::chrono::milliseconds(5000)));
        job->closeSocket();
    };
    QueueMessages messages(context, *job, closeSocket);

    bool opened = false;
    for (bool running = true; running;) {
        const SocketFeed::Event event = co_await feed.next();
        switch (event.kind) {
        case SocketFeed::Kind::Opened:
            opened = true;
            if (job->closeRequested()) {
                closeSocket();
                break;
            }
            feed.setLimit(settings::jobLimit());
            if (versionBelow(context.config.value("version").toString(), "3.6"))
                send(socket, {{"hash", context.sessionHash}});
            break;
        case SocketFeed::Kind::Failed:
            // After the upgrade, a failure is followed by the disconnection, reported there.
            if (opened)
                break;
            if (!job->closeRequested())
                messages.fail(
                    Failure(Cause::ConnectionLost, "The queue could not be joined: " + event.text));
            running = false;
            break;
        case SocketFeed::Kind::TooLarge:
            if (!job->closeRequested())
                messages.fail(
                    Failure(Cause::Unusable, QString("The queue sent a message larger than %1 MB.")
                                                 .arg(settings::messageCap() / (1024.0 * 1024.0))));
            running = false;
            break;
        case SocketFeed::Kind::TimedOut:
            if (!job->closeRequested())
                messages.fail(
                    Failure(Cause::ConnectionLost,
                            QString("The queue sent nothing for %1 s.").arg(feed.limitSeconds())));
            running = false;
            break;
        case SocketFeed::Kind::Closed:
            // After our own close the job has already ended as reported.
            if (!job->closeRequested() && !event.clean)
                messages.fail(Failure(Cause::ConnectionLost, QString("Connection errored out.")));
            else if (!job->closeRequested())
                messages.fail(Failure(Cause::ConnectionLost,
                                      QString("The queue closed the connection before the job "
                                              "completed.")));
            running = false;
            break;
        case SocketFeed::Kind::Message: {
            if (job->closeRequested())
                break;
            const QJsonObject& message = event.message;
            const QString kind = message.value("msg").toString();
            if (kind == "send_hash") {
                send(socket, {{"fn_index", job->fnIndex()}, {"session_hash", context.sessionHash}});
            } else if (kind == "send_data") {
                QJsonObject payload = request;
                payload.insert("session_hash", context.sessionHash);
                send(socket, payload);
            } else {
                messages.handle(message);
            }
            break;
        }
        }
    }
}

} // namespace

QCoro::Task<> runJob(JobContext context, std::shared_ptr<Job> job, QVariantList data) {
    const FinishedOnExit finished(job);
    // Nothing happens during submit itself: listeners added right after it see every event.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    const bool queue = usesQueue(context.config, job->fnIndex());

    QJsonArray values;
    std::optional<Failure> filesFailure;
    try {
        values = co_await handle_blob(context.apiBase, data, context.endpointDescription,
                                      context.token, context.dialect.fileData);
    } catch (const Failure& failure) {
        qCWarning(lcClient) << "Uploading the job's files failed:" << failure.detail();
        filesFailure = failure;
    }
    if (job->cancelled()) {
        // Cancelled while its files were being handled: the job does not start.
    } else if (filesFailure) {
        job->fail(*filesFailure, queue);
    } else {
        const QJsonObject request{{"data", values}, {"fn_index", job->fnIndex()}};
        // However lively the server keeps the job (heartbeats, progress), it ends at its limit.
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &limit, [job, queue, &context] {
            job->giveUp(
                Failure(Cause::Unusable, QString("The server did not finish the job within %1 s.")
                                             .arg(context.limit->count() / 1000.0)),
                queue);
        });
        if (context.limit)
            limit.start(*context.limit);
        if (queue)
            if (context.dialect.protocol == QueueProtocol::WebSocket)
                co_await runQueue(context, job, request);
            else
                co_await runSseQueue(context, job, request);
        else
            co_await runHttp(context, job, request);
    }
}

} // namespace gradio
