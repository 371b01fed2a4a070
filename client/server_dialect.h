#pragma once

#include <QJsonObject>
#include <QString>

namespace gradio {

// How a server runs queued jobs, by Gradio generation, as its "/config" says ("protocol"):
// 3.x a WebSocket per job; 4.0-4.8 ("sse") a stream per job; from 4.9 ("sse_v1") one stream per
// session with jobs joined by POST; from 4.16 ("sse_v2", "sse_v2.1") generating outputs sent as
// edits; late 4.x on ("sse_v3" and any later "sse_*") a stream the server closes when idle.
enum class QueueProtocol { WebSocket, Sse, SseV1, SseV2, SseV3 };

struct ServerDialect {
    QueueProtocol protocol = QueueProtocol::WebSocket;
    QString apiPrefix;     // in front of every route but "/config": "/gradio_api" from 5.x
    bool fileData = false; // files travel as FileData records (4.x and later)

    bool sharedStream() const { return protocol >= QueueProtocol::SseV1; }
    bool sendsEdits() const { return protocol >= QueueProtocol::SseV2; }
};

// Read from the configuration's "protocol", "api_prefix" and "version".
ServerDialect serverDialect(const QJsonObject& config);

} // namespace gradio
