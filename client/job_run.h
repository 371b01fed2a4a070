#pragma once

#include "job.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QVariant>
#include <memory>
#include <optional>

namespace gradio {

class Client;

// Everything a job needs from its connection, copied so that the job outlives nothing.
struct JobContext {
    QString appBase;
    QString queueBase;
    QString sessionHash;
    QString token;
    std::optional<QString> jwt;
    QJsonObject config;
    QJsonObject endpointDescription;
    bool normaliseFiles = true;
};

// The job's whole run, after submit has returned: files, then the HTTP or the queue path.
QCoro::Task<> runJob(JobContext context, std::shared_ptr<Job> job, QVariantList data,
                     QVariant eventData);

} // namespace gradio
