#pragma once

#include "client/http.h"
#include "client/message_feed.h"
#include "client/sse_reply.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

namespace gradio {

// The one stream of a connection's session on servers that run several jobs over one stream
// (protocols sse_v1 and later): GET {api}/queue/data?session_hash=S. It is opened when a job
// starts listening and none is open, and each message goes to the feed of the job whose
// event_id it carries, so jobs of one connection never see each other's events. Messages for an
// event id no job listens to yet are kept up to settings::messageCap() bytes in all.
class SseSession {
public:
    SseSession(QString apiBase, QString sessionHash, Headers headers);
    SseSession(const SseSession&) = delete;
    SseSession& operator=(const SseSession&) = delete;

    // The job with this event id listens on feed until unsubscribe; messages that came for it
    // before are handed over at once.
    void subscribe(const QString& eventId, MessageFeed* feed);
    void unsubscribe(const QString& eventId);

private:
    void open();
    void openSoon();
    void receive(const QJsonObject& message, qsizetype size);
    void closedByServer();
    void keepEarly(const QString& eventId, const QJsonObject& message, qsizetype size);
    void ended(const SseReply::End& end);
    void endAll(const Failure& failure);

    QObject m_context;
    QString m_apiBase;
    QString m_sessionHash;
    Headers m_headers;
    std::unique_ptr<SseReply> m_stream;
    bool m_open = false;
    bool m_openQueued = false;
    QHash<QString, MessageFeed*> m_feeds;
    // Streams in a row that the server closed ("close_stream") without a message for any job
    // listening, and whether the current stream has brought one.
    int m_emptyStreams = 0;
    bool m_streamBroughtMessages = false;
    // Messages for an event id no job listens to yet (its join reply may come after them), with
    // what keeping them costs.
    struct Early {
        QList<QJsonObject> messages;
        qint64 bytes = 0;
    };
    QHash<QString, Early> m_early;
    qint64 m_earlyBytes = 0;
    bool m_earlyDropped = false; // said once a stream
};

} // namespace gradio
