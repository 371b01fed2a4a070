#include "client/sse_job.h"

#include "client/http.h"
#include "client/message_feed.h"
#include "client/queue_messages.h"
#include "client/sse_reply.h"
#include "client/sse_session.h"
#include "failure/failure.h"

#include <QJsonDocument>
#include <QUrlQuery>

namespace gradio {

namespace {

Headers streamHeaders(const JobContext& context) {
    Headers headers;
    if (!context.token.isEmpty())
        headers.append({"Authorization", "Bearer " + context.token.toUtf8()});
    return headers;
}

// How a job's own stream (protocol "sse") ended, as its feed hands it on.
MessageFeed::Item endOfStream(const SseReply::End& end) {
    if (end.status == 503 && end.failure.isEmpty() && !end.timedOut)
        return {MessageFeed::Kind::Ended, {}, Failure(Cause::QueueFull, queueFullText())};
    return {MessageFeed::Kind::Ended, {}, streamEndFailure(end)};
}

// A failed join or data request: the text the job ends with.
Failure refusal(const HttpResult& reply) {
    if (!reply.replied)
        return Failure(Cause::ConnectionLost, QString("Connection errored out."));
    if (reply.status == 503)
        return Failure(Cause::QueueFull, queueFullText());
    return Failure(Cause::Unusable, failureText(reply.status, reply.statusText, reply.body));
}

bool succeeded(const HttpResult& reply) {
    return reply.replied && reply.status >= 200 && reply.status <= 299;
}

QCoro::Task<HttpResult> postJson(QString url, QJsonObject body, QString token) {
    co_return co_await httpRequest("POST", QUrl(url), jsonHeaders(token),
                                   QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// Follows the job's messages until it completes, fails or is cancelled. send_data (protocol
// "sse") is answered here: the job's data goes up by POST, naming the event the stream gave.
QCoro::Task<> follow(const JobContext& context, Job& job, MessageFeed& feed,
                     QueueMessages& messages, QJsonObject request) {
    for (;;) {
        const MessageFeed::Item item = co_await feed.next();
        if (item.kind == MessageFeed::Kind::Closed || job.closeRequested())
            break;
        if (item.kind == MessageFeed::Kind::Ended) {
            messages.fail(*item.failure);
            break;
        }
        if (item.message.value("msg").toString() == "send_data") {
            QJsonObject payload = request;
            payload.insert("event_id", item.message.value("event_id"));
            job.setCancelEvent(item.message.value("event_id"));
            const HttpResult reply =
                co_await postJson(context.apiBase + "/queue/data", payload, context.token);
            if (!succeeded(reply) && !job.closeRequested())
                messages.fail(refusal(reply));
        } else {
            messages.handle(item.message);
        }
        if (job.closeRequested())
            break;
    }
}

} // namespace

QCoro::Task<> runSseQueue(JobContext context, std::shared_ptr<Job> job, QJsonObject request) {
    job->emitEvent({{"type", "status"}, {"stage", "pending"}, {"queue", true}});
    request.insert("session_hash", context.sessionHash);

    MessageFeed feed;
    job->setCloser([&feed] { feed.push({MessageFeed::Kind::Closed}); });
    QueueMessages messages(context, *job, [&job] { job->closeSocket(); });

    if (context.dialect.sharedStream()) {
        const HttpResult reply =
            co_await postJson(context.apiBase + "/queue/join", request, context.token);
        const QJsonValue eventId = QJsonDocument::fromJson(reply.body).object().value("event_id");
        if (job->closeRequested()) {
            // Cancelled while joining: now that the server has named the job, it can stop it.
            if (job->cancelled() && eventId.isString()) {
                job->setCancelEvent(eventId);
                co_await job->sendCancelRequest();
            }
        } else if (!succeeded(reply)) {
            messages.fail(refusal(reply));
        } else if (!eventId.isString()) {
            messages.fail(Failure(Cause::Unusable, QString("The queue accepted the job without "
                                                           "naming it (no event_id).")));
        } else {
            job->setCancelEvent(eventId);
            context.session->subscribe(eventId.toString(), &feed);
            co_await follow(context, *job, feed, messages, request);
            context.session->unsubscribe(eventId.toString());
        }
    } else {
        QUrl url(context.apiBase + "/queue/join");
        QUrlQuery query;
        query.addQueryItem("fn_index", QString::number(job->fnIndex()));
        query.addQueryItem("session_hash", context.sessionHash);
        url.setQuery(query);
        const SseReply stream(
            url, streamHeaders(context),
            [&feed](const QJsonObject& message, qsizetype) {
                feed.push({MessageFeed::Kind::Message, message});
            },
            [&feed](const SseReply::End& end) { feed.push(endOfStream(end)); });
        co_await follow(context, *job, feed, messages, request);
    }
    job->setCloser({});
}

} // namespace gradio
