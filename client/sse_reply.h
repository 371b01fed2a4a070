#pragma once

#include "http.h"
#include "sse_lines.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <functional>

class QNetworkReply;

namespace gradio {

// One GET of a text/event-stream: each event's JSON object goes to onMessage as it arrives; the
// end goes to onEnded once. Until the reply's headers arrive the request limit applies, then the
// job limit: a stream that sends no byte (not even a heartbeat) for that long is abandoned.
class SseReply {
public:
    struct End {
        bool timedOut = false;
        double limitSeconds = 0; // of a stream that timed out
        bool replied = false;    // an HTTP status came
        int status = 0;
        QString statusText;
        QByteArray body; // of a reply that is not a stream (an error status)
        QString error;   // the transfer's failure; empty when the stream ended cleanly
    };

    SseReply(const QUrl& url, const Headers& headers,
             std::function<void(const QJsonObject&)> onMessage,
             std::function<void(const End&)> onEnded);
    ~SseReply();
    SseReply(const SseReply&) = delete;
    SseReply& operator=(const SseReply&) = delete;

    // Stops reading; onEnded is not called afterwards.
    void close();
    double limitSeconds() const { return m_timer.interval() / 1000.0; }

private:
    void read();
    void finish(End end);

    QObject m_context;
    QPointer<QNetworkReply> m_reply;
    QTimer m_timer;
    SseLineReader m_lines;
    bool m_isStream = false;
    QByteArray m_body;
    std::function<void(const QJsonObject&)> m_onMessage;
    std::function<void(const End&)> m_onEnded;
};

// The text a failed queue request names: the reply's "detail", else its "error", else the status
// text.
QString failureText(int status, const QString& statusText, const QByteArray& body);

} // namespace gradio
