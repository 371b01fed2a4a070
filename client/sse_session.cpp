#include "sse_session.h"

#include "log.h"

#include <QTimer>
#include <QUrlQuery>

namespace gradio {

namespace {
// Messages kept for jobs not yet listening; more than this for unknown ids are dropped.
constexpr qsizetype earlyLimit = 1000;
} // namespace

SseSession::SseSession(QString apiBase, QString sessionHash, Headers headers, bool closesStream)
    : m_apiBase(std::move(apiBase)), m_sessionHash(std::move(sessionHash)),
      m_headers(std::move(headers)), m_closesStream(closesStream) {}

void SseSession::subscribe(const QString& eventId, MessageFeed* feed) {
    m_feeds.insert(eventId, feed);
    for (const QJsonObject& message : m_early.take(eventId))
        feed->push({MessageFeed::Kind::Message, message, {}, false});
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
    m_stream = std::make_unique<SseReply>(
        url, m_headers, [this](const QJsonObject& message) { receive(message); },
        [this](const SseReply::End& end) { ended(end); });
}

void SseSession::receive(const QJsonObject& message) {
    const QString kind = message.value("msg").toString();
    if (kind == "heartbeat")
        return; // a sign of life only: the stream's inactivity limit starts again
    if (kind == "close_stream") {
        m_stream->close();
        m_open = false;
        // A job that joined after the server decided to close listens on a new stream.
        if (!m_feeds.isEmpty())
            openSoon();
        return;
    }
    const QJsonValue id = message.value("event_id");
    if (kind == "unexpected_error" && !id.isString()) {
        const QString text = message.value("message").toString();
        endAll(text.isEmpty() ? QString("The server met an unexpected error.") : text, false);
        return;
    }
    const QString eventId = id.toString();
    if (MessageFeed* feed = m_feeds.value(eventId)) {
        feed->push({MessageFeed::Kind::Message, message, {}, false});
    } else if (!eventId.isEmpty() && m_early.size() < earlyLimit) {
        m_early[eventId].append(message);
    } else {
        // Not addressed to any job of this connection: nothing to do with it.
        qCDebug(lcClient) << "Ignored a stream message for no known job:" << kind;
    }
}

void SseSession::ended(const SseReply::End& end) {
    m_open = false;
    if (!end.failure.isEmpty()) {
        endAll(end.failure, false);
    } else if (end.timedOut) {
        endAll(QString("The queue sent nothing for %1 s.").arg(end.limitSeconds), false);
    } else if (!end.replied) {
        endAll(QString("Connection errored out."), true);
    } else if (end.status < 200 || end.status > 299) {
        endAll(failureText(end.status, end.statusText, end.body), false);
    } else {
        // The stream ended, cleanly or not, while jobs still waited for their results.
        endAll(QString("Connection errored out."), true);
    }
}

void SseSession::endAll(const QString& error, bool broken) {
    if (m_stream && m_open) {
        m_stream->close();
        m_open = false;
    }
    const auto feeds = std::exchange(m_feeds, {});
    for (MessageFeed* feed : feeds)
        feed->push({MessageFeed::Kind::Ended, {}, error, broken});
    m_early.clear();
}

} // namespace gradio
