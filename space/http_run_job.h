#pragma once

#include "space/http_server.h"
#include "space/job_queue.h"
#include "space/translation_job.h"

#include <QJsonArray>
#include <QPointer>
#include <QTcpSocket>

// A "/run/<endpoint>" request over plain HTTP: it waits its turn like a queued job, and answers the
// request once the engine is done. A client that leaves while waiting gives up its place; one
// that leaves while its job runs gets no answer.
class HttpRunJob : public QueuedJob {
public:
    HttpRunJob(HttpResponder&& responder, int fnIndex, QJsonArray data, JobQueue& queue,
               TranslationRunner& runner);

    ~HttpRunJob() override;

    void queued(int, int) override {}
    void start() override;

private:
    QCoro::Task<> process();

    QMetaObject::Connection m_leaving;
    HttpResponder m_responder;
    QPointer<QTcpSocket> m_socket;
    int m_fnIndex;
    QJsonArray m_data;
    JobQueue& m_queue;
    TranslationRunner& m_runner;
};
