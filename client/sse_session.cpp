#include "client/sse_session.h"

#include "client/log.h"
#include "client/settings.h"

#include <QTimer>
#include <QUrlQuery>

namespace gradio {

namespace {
// A server that closes this many new streams in a row without a word for the jobs still
// listening has nothing pending for them: it has lost them. One new stream is enough for a job
// that joined just as the server closed the last one.
constexpr int emptyStreamLimit = 3;
// What keeping a message costs besides its text (its record, its place in the table).
constexpr qint64 keepingCost = 1024;
} // namespace

SseSession::SseSession(QString apiBase, QString sessionHash, Headers headers)
    : m_apiBase(std::move(apiBase)), m_sessionHash(std::move(sessionHash)),
      m_headers(std::move(headers)) {}

void SseSession::subscribe(const QString& eventId, MessageFeed* feed) {
    m_feeds.insert(eventId, feed);
    const Early early = m_early.take(eventId);
    m_earlyBytes -= early.bytes;
    for (const QJsonObject& message : early.messages)
        feed->push({MessageFeed::Kind::Message, message});
    if (!m_open)
        openSoon();
}

void SseSession::unsubscribe(const QString& eventId) {
    m_feeds.remove(eventId);
}

void SseSession::openSoon() {
    // Never inside the old stream's own callback, which may still be on the stack.
    if (m_openQueued)
        return;
    m_openQueued = true;
    m_open = true;
    QTimer::singleShot(0, &m_context, [this] {
        m_openQueued = false;
        open();
    });
}

void SseSession::open() {
    m_early.clear();
    m_earlyBytes = 0;
    m_earlyDropped = false;
    if (m_feeds.isEmpty()) {
        m_stream.reset();
        m_open = false;
        return;
    }
    QUrl url(m_apiBase + "/queue/data");
    QUrlQuery query;
    query.addQueryItem("session_hash", m_sessionHash);
    url.setQuery(query);
    m_open = true;
    m_streamBroughtMessages = false;
    m_stream = std::make_unique<SseReply>(
        url, m_headers,
        [this](const QJsonObject& message, qsizetype size) { receive(message, size); },
        [this](const SseReply::End& end) { ended(end); });
}

void SseSession::receive(const QJsonObject& message, qsizetype size) {
    const QString kind = message.value("msg").toString();
    if (kind == "heartbeat")
        return; // a sign of life only: the stream's inactivity limit starts again
    if (kind == "close_stream") {
        closedByServer();
        return;
    }
    const QJsonValue id = message.value("event_id");
    if (kind == "unexpected_error" && !id.isString()) {
        const QString text = message.value("message").toString();
        endAll(Failure(Cause::Unusable,
                       text.isEmpty() ? QString("The server met an unexpected error.") : text));
        return;
    }
    const QString eventId = id.toString();
    if (MessageFeed* feed = m_feeds.value(eventId)) {
        m_streamBroughtMessages = true;
        feed->push({MessageFeed::Kind::Message, message});
    } else if (!eventId.isEmpty()) {
        keepEarly(eventId, message, size);
    } else {
        // Not addressed to any job of this connection: nothing to do with it.
        qCDebug(lcClient) << "Ignored a stream message for no known job:" << kind;
    }
}

void SseSession::closedByServer() {
    m_stream->close();
    m_open = false;
    if (m_feeds.isEmpty())
        return;
    m_emptyStreams = m_streamBroughtMessages ? 0 : m_emptyStreams + 1;
    if (m_emptyStreams > emptyStreamLimit) {
        endAll(Failure(Cause::ConnectionLost,
                       QString("The server lost the job before it finished; try again.")));
        return;
    }
    // A job that joined after the server decided to close listens on a new stream.
    openSoon();
}

void SseSession::keepEarly(const QString& eventId, const QJsonObject& message, qsizetype size) {
    const qint64 cost = size + keepingCost;
    if (m_earlyBytes + cost > settings::messageCap()) {
        if (!std::exchange(m_earlyDropped, true))
            qCWarning(lcClient) << "Dropping stream messages for no job listening: the messages "
                                   "kept for such jobs reached their cap.";
        return;
    }
    m_earlyBytes += cost;
    Early& kept = m_early[eventId];
    kept.messages.append(message);
    kept.bytes += cost;
}

void SseSession::ended(const SseReply::End& end) {
    m_open = false;
    endAll(streamEndFailure(end));
}

void SseSession::endAll(const Failure& failure) {
    if (m_stream && m_open) {
        m_stream->close();
        m_open = false;
    }
    m_emptyStreams = 0;
    const auto feeds = std::exchange(m_feeds, {});
    for (MessageFeed* feed : feeds)
        feed->push({MessageFeed::Kind::Ended, {}, failure});
    m_early.clear();
    m_earlyBytes = 0;
}

} // namespace gradio
