#pragma once

#include "space/app_description.h"
#include "space/engine.h"
#include "space/file_store.h"
#include "space/freed_memory.h"
#include "space/http_server.h"
#include "space/job_queue.h"
#include "space/space_protocol.h"
#include "space/stream_queue.h"
#include "space/translation_job.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

// The local Space: a Gradio-style application with the endpoints "/run" and "/s2st", served on
// 127.0.0.1 over HTTP and the queue of the Gradio generation it plays: a WebSocket (3.x) or
// server-sent event streams (4.x and later), every route but /config under the API prefix.
class SpaceServer : public QObject {
    Q_OBJECT

public:
    struct Options {
        bool queued = true;
        int queueSize = 32;
        HttpServer::Limits http;
        QByteArray secret;                            // every request carries it when it is set
        std::chrono::milliseconds answerTime{5'000};  // for a job's data once asked for it
        std::chrono::milliseconds keepFiles{300'000}; // uploads and outputs, from their writing
        qint64 storeBytes = 256 * 1024 * 1024;        // the most they may take together
        SpaceProtocol protocol = SpaceProtocol::WebSocket;
        QString apiPrefix; // "" or a path such as "/gradio_api"
        std::chrono::milliseconds heartbeat{15'000};
        std::chrono::milliseconds generationPace{0}; // jobs generate, steps this far apart
        bool runNamed = true;                        // false: "/s2st" is the only named endpoint
    };

    SpaceServer(std::unique_ptr<Engine> engine, Options options, QObject* parent = nullptr);
    ~SpaceServer() override;

    // Starts serving; returns the port, or 0 when the port could not be taken or the server
    // has nowhere to keep its files.
    quint16 listen(quint16 port);
    // The server is ending: it takes no new connections and starts no new job. Jobs under way
    // go on to their end.
    void stopServing();

private:
    void route();
    HttpResponse upload(const HttpRequest& request);
    void routeStreams();
    void run(int fnIndex, const HttpRequest& request, HttpResponder&& responder);
    HttpResponse file(const HttpRequest& request) const;
    app_description::Description description() const;

    std::unique_ptr<Engine> m_engine;
    Options m_options;
    FileStore m_files;
    FreedMemory m_freedMemory;
    QTimer m_sweep;
    TranslationRunner m_runner;
    JobQueue m_queue;
    StreamQueue m_streams;
    HttpServer m_http;
};
