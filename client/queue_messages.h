#pragma once

#include "client/job.h"
#include "client/job_run.h"

#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <optional>

namespace gradio {

// What a job's queue messages mean, whichever way they travel (a WebSocket or a server-sent
// event stream): status, data and log events, the completion, and when to stop listening.
class QueueMessages {
public:
    // close: stop listening (close the job's socket or leave its stream).
    QueueMessages(const JobContext& context, Job& job, std::function<void()> close);

    // Acts on one message; "send_hash" and "send_data" are the transport's to answer.
    void handle(const QJsonObject& message);
    // Ends the job with an error status.
    void fail(const Failure& failure);

private:
    void generating(const QJsonObject& message);
    void completed(const QJsonObject& message);
    void emitCompletion(const QString& stage);
    // Ends the job whose completion is recorded with an error status instead.
    void failCompletion(const Failure& failure);
    // Emits a data event from the outputs; false (after failing the job) when they are unusable.
    bool emitData(const QJsonArray& outputs, const QString& stage);

    const JobContext& m_context;
    Job& m_job;
    std::function<void()> m_close;
    std::optional<QJsonArray> m_generated; // the last full outputs of a generating job
};

// The job's data event from its raw outputs, with file records normalised to addresses. Throws
// an Unusable Failure for a file record the client cannot read.
QJsonObject dataEvent(const JobContext& context, const QJsonArray& outputs);

// What a job gets when the queue turns it away for being full, in every protocol.
QString queueFullText();
// The failure a server's own error text stands for: its words (Server), the protocol's words for
// a full queue (QueueFull), or an error without words (Unusable).
Failure spaceError(const QJsonValue& error);

// What a job gets when the server's outputs are not a list (in a record): no result can be read.
QString unreadableResultText();

} // namespace gradio
