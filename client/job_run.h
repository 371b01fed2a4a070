#pragma once

#include "client/job.h"
#include "client/server_dialect.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QVariant>
#include <chrono>
#include <memory>
#include <optional>

namespace gradio {

class Client;
class SseSession;

// Everything a job needs from its connection, copied so that the job outlives nothing.
struct JobContext {
    QString appBase;
    QString apiBase; // appBase + the server's API prefix: where every route but /config lives
    QString queueBase;
    QString sessionHash;
    QString token;
    std::optional<QString> jwt;
    QJsonObject config;
    QJsonObject endpointDescription;
    ServerDialect dialect;
    std::shared_ptr<SseSession> session; // the connection's shared stream (sse_v1 and later)
    std::optional<std::chrono::milliseconds> limit; // ClientOptions::job_limit
};

// The job's whole run, after submit has returned: files, then the HTTP or the queue path.
QCoro::Task<> runJob(JobContext context, std::shared_ptr<Job> job, QVariantList data);

} // namespace gradio
