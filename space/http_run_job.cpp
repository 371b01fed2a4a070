#include "space/http_run_job.h"

#include "background/detached_task.h"

#include <QJsonDocument>

HttpRunJob::HttpRunJob(HttpResponder&& responder, int fnIndex, QJsonArray data, JobQueue& queue,
                       TranslationRunner& runner)
    : m_responder(std::move(responder)), m_socket(m_responder.socket()), m_fnIndex(fnIndex),
      m_data(std::move(data)), m_queue(queue), m_runner(runner) {
    if (m_socket) {
        m_leaving = QObject::connect(m_socket, &QTcpSocket::disconnected, m_socket, [this] {
            m_queue.finish(this);
            delete this;
        });
    }
}

HttpRunJob::~HttpRunJob() {
    QObject::disconnect(m_leaving);
}

void HttpRunJob::start() {
    QObject::disconnect(m_leaving);
    startDetached(process(), QStringLiteral("Answering a job failed"));
}

QCoro::Task<> HttpRunJob::process() {
    const JobOutcome outcome = co_await m_runner.run(m_fnIndex, std::move(m_data));
    if (m_socket) {
        m_responder.write(HttpResponse(
            outcome.output, outcome.success ? HttpStatus::Ok : HttpStatus::InternalServerError));
    }
    JobQueue& queue = m_queue;
    queue.finish(this);
    delete this;
}
