#pragma once

#include "engine.h"
#include "file_store.h"
#include "job_queue.h"
#include "translation_job.h"

#include <QHttpServer>
#include <QObject>
#include <memory>

// The local Space: a Gradio-style application with the one endpoint "/run", served over HTTP
// and the WebSocket queue on 127.0.0.1.
class SpaceServer : public QObject {
    Q_OBJECT

public:
    struct Options {
        bool queued = true;
        int queueSize = 32;
        qsizetype uploadLimit = 20 * 1024 * 1024;
    };

    SpaceServer(std::unique_ptr<Engine> engine, Options options, QObject* parent = nullptr);
    ~SpaceServer() override;

    // Starts serving; returns the port, or 0 when the port could not be taken or the server
    // has nowhere to keep its files.
    quint16 listen(quint16 port);

private:
    void route();
    QHttpServerResponse upload(const QHttpServerRequest& request);
    void run(const QHttpServerRequest& request, QHttpServerResponder&& responder);
    QHttpServerResponse file(const QHttpServerRequest& request) const;
    void acceptQueueSockets();

    std::unique_ptr<Engine> m_engine;
    Options m_options;
    FileStore m_files;
    TranslationRunner m_runner;
    JobQueue m_queue;
    QHttpServer m_http;
};
