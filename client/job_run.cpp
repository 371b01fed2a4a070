#include "job_run.h"

#include "error.h"
#include "files.h"
#include "http.h"
#include "log.h"
#include "settings.h"
#include "socket_feed.h"
#include "version.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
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

QJsonObject dataEvent(const JobContext& context, const QJsonValue& output) {
    QJsonArray values = output.toObject().value("data").toArray();
    if (context.normaliseFiles)
        values = normalise_outputs(values, context.endpointDescription,
                                   context.config.value("root").toString(),
                                   context.config.value("root_url").toString());
    return {{"type", "data"}, {"data", values}};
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
        const PostResult reply = co_await post_data(context.appBase + "/run" + label, request,
                                                    context.token, RequestKind::Job);
        const QJsonObject body = reply.body.toObject();
        if (reply.status == 200) {
            job->emitEvent(dataEvent(context, body));
            job->emitEvent({{"type", "status"},
                            {"stage", "complete"},
                            {"eta", body.value("average_duration")},
                            {"queue", false}});
        } else {
            job->emitEvent({{"type", "status"},
                            {"stage", "error"},
                            {"message", body.value("error")},
                            {"queue", false}});
        }
    } catch (const Error& error) {
        job->emitEvent({{"type", "status"},
                        {"stage", "error"},
                        {"message", error.message()},
                        {"queue", false}});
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
    socket->open(url);

    const auto closeSocket = [&] {
        feed.setLimit(std::min(settings::requestLimit(), std::chrono::milliseconds(5000)));
        job->closeSocket();
    };
    const auto emitCompletion = [&](const QString& stage) {
        QJsonObject completion = *job->completion();
        completion.insert("type", "status");
        completion.insert("queue", true);
        completion.insert("stage", stage);
        job->emitEvent(completion);
        closeSocket();
    };
    const auto emitData = [&](const QJsonValue& output, const QString& stage) {
        job->emitEvent(dataEvent(context, output));
        if (job->completion())
            emitCompletion(stage);
    };
    const auto fail = [&](const QString& message) {
        job->emitEvent(
            {{"type", "status"}, {"stage", "error"}, {"message", message}, {"queue", true}});
        closeSocket();
    };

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
                fail("The queue could not be joined: " + event.text);
            running = false;
            break;
        case SocketFeed::Kind::TooLarge:
            if (!job->closeRequested())
                fail(QString("The queue sent a message larger than %1 MB.")
                         .arg(settings::messageCap() / (1024.0 * 1024.0)));
            running = false;
            break;
        case SocketFeed::Kind::TimedOut:
            if (!job->closeRequested())
                fail(QString("The queue sent nothing for %1 s.").arg(feed.limitSeconds()));
            running = false;
            break;
        case SocketFeed::Kind::Closed:
            // After our own close the job has already ended as reported.
            if (!job->closeRequested() && !event.clean)
                job->emitEvent({{"type", "status"},
                                {"stage", "error"},
                                {"broken", true},
                                {"message", "Connection errored out."},
                                {"queue", true}});
            else if (!job->closeRequested())
                fail(QString("The queue closed the connection before the job completed."));
            running = false;
            break;
        case SocketFeed::Kind::Message: {
            if (job->closeRequested())
                break;
            const QJsonObject message = QJsonDocument::fromJson(event.text.toUtf8()).object();
            const QString kind = message.value("msg").toString();
            const QJsonObject output = message.value("output").toObject();
            if (kind == "send_hash") {
                send(socket, {{"fn_index", job->fnIndex()}, {"session_hash", context.sessionHash}});
            } else if (kind == "send_data") {
                QJsonObject payload = request;
                payload.insert("session_hash", context.sessionHash);
                send(socket, payload);
            } else if (kind == "queue_full") {
                job->statusUpdate({{"stage", "error"},
                                   {"message", "This application is too busy. Keep trying!"},
                                   {"code", message.value("code")},
                                   {"success", message.value("success")}},
                                  true);
                closeSocket();
            } else if (kind == "estimation") {
                job->statusUpdate({{"stage", "pending"},
                                   {"code", message.value("code")},
                                   {"size", message.value("queue_size")},
                                   {"position", message.value("rank")},
                                   {"eta", message.value("rank_eta")},
                                   {"success", message.value("success")}},
                                  true);
            } else if (kind == "progress") {
                job->statusUpdate({{"stage", "pending"},
                                   {"code", message.value("code")},
                                   {"progress_data", message.value("progress_data")},
                                   {"success", message.value("success")}},
                                  true);
            } else if (kind == "process_starts") {
                job->statusUpdate({{"stage", "pending"},
                                   {"code", message.value("code")},
                                   {"size", message.value("rank")},
                                   {"position", 0},
                                   {"success", message.value("success")}},
                                  true);
            } else if (kind == "log") {
                job->emitEvent({{"type", "log"},
                                {"log", message.value("log")},
                                {"level", message.value("level")}});
            } else if (kind == "process_generating") {
                const bool success = message.value("success").toBool();
                job->emitEvent({{"type", "status"},
                                {"stage", success ? "generating" : "error"},
                                {"message", success ? QJsonValue() : output.value("error")},
                                {"code", message.value("code")},
                                {"progress_data", message.value("progress_data")},
                                {"eta", message.value("average_duration")},
                                {"queue", true}});
                if (success)
                    emitData(output, "generating");
                else
                    closeSocket();
            } else if (kind == "process_completed" && output.contains("error")) {
                job->statusUpdate({{"stage", "error"},
                                   {"message", output.value("error")},
                                   {"code", message.value("code")},
                                   {"success", message.value("success")}},
                                  true);
                closeSocket();
            } else if (kind == "process_completed") {
                const bool success = message.value("success").toBool();
                QJsonObject completion{{"stage", success ? "complete" : "error"},
                                       {"code", message.value("code")},
                                       {"progress_data", message.value("progress_data")},
                                       {"eta", output.value("average_duration")}};
                if (!success)
                    completion.insert("message", output.value("error"));
                job->recordCompletion(completion);
                if (success) {
                    emitData(output, "complete");
                } else {
                    // The server named no error: end the job as failed rather than silently.
                    completion.insert("message", "The job failed on the server without a message.");
                    job->recordCompletion(completion);
                    emitCompletion("error");
                }
            }
            break;
        }
        }
    }
}

} // namespace

QCoro::Task<> runJob(JobContext context, std::shared_ptr<Job> job, QVariantList data,
                     QVariant eventData) {
    const FinishedOnExit finished(job);
    // Nothing happens during submit itself: listeners added right after it see every event.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    const bool queue = usesQueue(context.config, job->fnIndex());

    QJsonArray values;
    std::optional<QString> filesFailure;
    try {
        values =
            co_await handle_blob(context.appBase, data, context.endpointDescription, context.token);
    } catch (const Error& error) {
        qCWarning(lcClient) << "Uploading the job's files failed:" << error.message();
        filesFailure = error.message();
    }
    if (job->cancelled()) {
        // Cancelled while its files were being handled: the job does not start.
    } else if (filesFailure) {
        job->emitEvent(
            {{"type", "status"}, {"stage", "error"}, {"message", *filesFailure}, {"queue", queue}});
    } else {
        QJsonObject request{{"data", values}, {"fn_index", job->fnIndex()}};
        if (eventData.isValid())
            request.insert("event_data", toJson(eventData));
        if (queue)
            co_await runQueue(context, job, request);
        else
            co_await runHttp(context, job, request);
    }
}

} // namespace gradio
