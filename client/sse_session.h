#pragma once

#include "http.h"
#include "message_feed.h"
#include "sse_reply.h"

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
// event_id it carries, so jobs of one connection never see each other's events.
class SseSession {
public:
    // closesStream: the server says "close_stream" when the session has nothing pending (sse_v3).
    SseSession(QString apiBase, QString sessionHash, Headers headers, bool closesStream);
    SseSession(const SseSession&) = delete;
    SseSession& operator=(const SseSession&) = delete;

    // The job with this event id listens on feed until unsubscribe; messages that came for it
    // before are handed over at once.
    void subscribe(const QString& eventId, MessageFeed* feed);
    void unsubscribe(const QString& eventId);

private:
    void open();
    void openSoon();
    void receive(const QJsonObject& message);
    void ended(const SseReply::End& end);
    void endAll(const QString& error, bool broken);

    QObject m_context;
    QString m_apiBase;
    QString m_sessionHash;
    Headers m_headers;
    bool m_closesStream;
    std::unique_ptr<SseReply> m_stream;
    bool m_open = false;
    bool m_openQueued = false;
    QHash<QString, MessageFeed*> m_feeds;
    // Messages for an event id no job listens to yet (its join reply may come after them).
    QHash<QString, QList<QJsonObject>> m_early;
};

} // namespace gradio
