#pragma once

#include "client/http.h"
#include "client/sse_lines.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <functional>

class QNetworkReply;

namespace gradio {

// One GET of a text/event-stream: each event's JSON object goes to onMessage as it arrives, with
// the size of its text; the end goes to onEnded once. Until the reply's headers arrive the
// request's limits apply (no byte for settings::requestLimit(), settings::requestDeadline() in
// all, also for a reply that is not a stream); then the job limit: a stream that completes no
// JSON object (not even a heartbeat) for that long is abandoned, however steadily its bytes, or
// events that are not JSON objects, trickle in. An event beyond settings::messageCap(),
// a stream cut short of its announced length, a redirect that cannot be followed end it with
// their cause. Redirects are followed like other requests: the "Authorization" header only to
// the origin it was given for.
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
        QString failure; // a cause found on this side (too large, cut short, a redirect refused)
    };

    SseReply(const QUrl& url, const Headers& headers,
             std::function<void(const QJsonObject&, qsizetype)> onMessage,
             std::function<void(const End&)> onEnded);
    ~SseReply();
    SseReply(const SseReply&) = delete;
    SseReply& operator=(const SseReply&) = delete;

    // Stops reading; onEnded is not called afterwards.
    void close();
    double limitSeconds() const { return m_timer.interval() / 1000.0; }

private:
    void send();
    void arrived();
    void ended();
    bool redirected();
    void read();
    void finish(End end);

    QObject m_context;
    QUrl m_url;
    Headers m_headers;
    int m_redirects = 0;
    QPointer<QNetworkReply> m_reply;
    QTimer m_timer;    // inactivity: no byte before the headers, no JSON object afterwards
    QTimer m_deadline; // the whole request, until a stream begins
    SseLineReader m_lines;
    bool m_isStream = false;
    qint64 m_received = 0;
    bool m_skipped = false; // an event that is not a JSON object was skipped (said once)
    QByteArray m_body;
    std::function<void(const QJsonObject&, qsizetype)> m_onMessage;
    std::function<void(const End&)> m_onEnded;
};

// The text a failed queue request names: the reply's "detail", else its "error", else the status
// text.
QString failureText(int status, const QString& statusText, const QByteArray& body);

// Why a stream ended before the jobs listening on it completed.
Failure streamEndFailure(const SseReply::End& end);

} // namespace gradio
