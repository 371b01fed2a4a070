#pragma once

#include "client/job_run.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <memory>

namespace gradio {

// A queued job on a server that streams server-sent events (Gradio 4.x and later): joins the
// queue, follows the job's messages on its stream, and ends the job when the stream does.
QCoro::Task<> runSseQueue(JobContext context, std::shared_ptr<Job> job, QJsonObject request);

} // namespace gradio
