#include "client/sse_reply.h"

#include "client/log.h"
#include "client/settings.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace gradio {

namespace {

// The body of a reply that is not a stream is kept only this far: it names a failure.
constexpr qsizetype failureBodyLimit = 64 * 1024;
constexpr int maxRedirects = 10;

} // namespace

SseReply::SseReply(const QUrl& url, const Headers& headers,
                   std::function<void(const QJsonObject&, qsizetype)> onMessage,
                   std::function<void(const End&)> onEnded)
    : m_url(url), m_headers(headers), m_lines(settings::messageCap()),
      m_onMessage(std::move(onMessage)), m_onEnded(std::move(onEnded)) {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this] {
        End end;
        end.timedOut = true;
        end.limitSeconds = limitSeconds();
        finish(end);
    });
    m_deadline.setSingleShot(true);
    QObject::connect(&m_deadline, &QTimer::timeout, &m_context, [this] {
        End end;
        end.failure = QString("No complete answer from %1 within %2 s.")
                          .arg(m_url.host())
                          .arg(settings::requestDeadline().count() / 1000.0);
        finish(end);
    });
    m_deadline.start(settings::requestDeadline());
    send();
}

SseReply::~SseReply() {
    close();
}

void SseReply::send() {
    QNetworkRequest request(m_url);
    for (const auto& [name, value] : m_headers)
        request.setRawHeader(name, value);
    request.setRawHeader("Accept", "text/event-stream");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // Redirects are followed in redirected(), where credentials are kept from other origins.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    m_reply = networkAccess()->get(request);
    m_timer.setInterval(settings::requestLimit());
    m_timer.start();
    QObject::connect(m_reply, &QNetworkReply::metaDataChanged, &m_context, [this] { arrived(); });
    QObject::connect(m_reply, &QNetworkReply::readyRead, &m_context, [this] { read(); });
    QObject::connect(m_reply, &QNetworkReply::finished, &m_context, [this] { ended(); });
}

void SseReply::arrived() {
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_isStream = status >= 200 && status <= 299;
    if (!m_isStream)
        return; // a failure or a redirect: the request's limits still hold
    // Once in the queue, the server speaks when the job moves (and sends heartbeats).
    m_deadline.stop();
    m_timer.setInterval(settings::jobLimit());
    m_timer.start();
}

void SseReply::ended() {
    read();
    if (!m_reply || redirected())
        return;
    End end;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    end.replied = status.isValid();
    end.status = status.toInt();
    end.statusText = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    end.body = m_body;
    if (m_reply->error() != QNetworkReply::NoError && !(end.replied && !m_isStream))
        end.error = m_reply->errorString();
    const std::optional<qint64> length = declaredLength(*m_reply);
    if (m_isStream && length && m_received != *length)
        end.failure = QString("The reply from %1 ended after %2 of its %3 bytes.")
                          .arg(m_url.host())
                          .arg(m_received)
                          .arg(*length);
    finish(end);
}

bool SseReply::redirected() {
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray location = m_reply->rawHeader("Location");
    if (status < 300 || status > 399 || status == 304 || location.isEmpty())
        return false;
    const Redirect next = followRedirect(m_url, "GET", status, location);
    End end;
    if (++m_redirects > maxRedirects)
        end.failure = QString("Too many redirects from %1.").arg(m_url.host());
    else
        end.failure = next.refusal;
    if (!end.failure.isEmpty()) {
        finish(end);
        return true;
    }
    if (!next.keepsCredentials)
        removeHeader(m_headers, "Authorization");
    QNetworkReply* old = std::exchange(m_reply, nullptr);
    QObject::disconnect(old, nullptr, &m_context, nullptr);
    old->deleteLater();
    m_url = next.url;
    m_body.clear();
    send();
    return true;
}

void SseReply::close() {
    m_timer.stop();
    m_deadline.stop();
    m_onEnded = nullptr;
    m_onMessage = nullptr;
    if (QNetworkReply* reply = m_reply.data()) {
        m_reply = nullptr;
        QObject::disconnect(reply, nullptr, &m_context, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

void SseReply::read() {
    if (!m_reply)
        return;
    const QByteArray bytes = m_reply->readAll();
    if (bytes.isEmpty())
        return;
    m_received += bytes.size();
    if (!m_isStream) {
        m_timer.start();
        m_body.append(bytes.left(failureBodyLimit - m_body.size()));
        return;
    }
    for (const QByteArray& data : m_lines.feed(bytes)) {
        QJsonParseError problem;
        const QJsonDocument document = QJsonDocument::fromJson(data, &problem);
        // An event that is not a JSON object names no job and is no sign of life: it is skipped,
        // and the stream goes on.
        if (!document.isObject()) {
            if (!std::exchange(m_skipped, true))
                qCWarning(lcClient)
                    << "Skipping stream events that are not JSON objects:" << problem.errorString();
            continue;
        }
        if (!m_onMessage)
            return; // closed by an earlier message's handler
        m_timer.start();
        // A copy: the handler may close this reply, which drops the member.
        const auto onMessage = m_onMessage;
        onMessage(document.object(), data.size());
    }
    if (m_lines.overflowed() && m_reply) {
        End end;
        end.failure = QString("The server sent an event larger than %1 MB.")
                          .arg(static_cast<double>(m_lines.eventLimit()) / (1024 * 1024));
        finish(end);
    }
}

void SseReply::finish(End end) {
    const auto onEnded = std::exchange(m_onEnded, nullptr);
    close();
    if (onEnded)
        onEnded(end);
}

QString failureText(int status, const QString& statusText, const QByteArray& body) {
    const QJsonObject reply = QJsonDocument::fromJson(body).object();
    for (const char* member : {"detail", "error"}) {
        const QJsonValue text = reply.value(member);
        if (text.isString() && !text.toString().isEmpty())
            return text.toString();
    }
    if (!statusText.isEmpty())
        return statusText;
    return QString("The server answered with status %1.").arg(status);
}

Failure streamEndFailure(const SseReply::End& end) {
    if (!end.failure.isEmpty())
        return Failure(Cause::Unusable, end.failure);
    if (end.timedOut)
        return Failure(Cause::ConnectionLost,
                       QString("The queue sent nothing for %1 s.").arg(end.limitSeconds));
    if (end.replied && (end.status < 200 || end.status > 299))
        return Failure(Cause::Unusable, failureText(end.status, end.statusText, end.body));
    // Cut off, or ended cleanly while jobs still waited for their results.
    return Failure(Cause::ConnectionLost, QString("Connection errored out."));
}

} // namespace gradio
