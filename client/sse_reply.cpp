#include "sse_reply.h"

#include "error.h"
#include "log.h"
#include "settings.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace gradio {

SseReply::SseReply(const QUrl& url, const Headers& headers,
                   std::function<void(const QJsonObject&)> onMessage,
                   std::function<void(const End&)> onEnded)
    : m_onMessage(std::move(onMessage)), m_onEnded(std::move(onEnded)) {
    QNetworkRequest request(url);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    request.setRawHeader("Accept", "text/event-stream");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    m_reply = networkAccess()->get(request);

    m_timer.setSingleShot(true);
    m_timer.setInterval(settings::requestLimit());
    QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this] {
        End end;
        end.timedOut = true;
        end.limitSeconds = limitSeconds();
        finish(end);
    });
    m_timer.start();
    QObject::connect(m_reply, &QNetworkReply::metaDataChanged, &m_context, [this] {
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        m_isStream = status >= 200 && status <= 299;
        // Once in the queue, the server speaks when the job moves (and sends heartbeats).
        m_timer.setInterval(settings::jobLimit());
        m_timer.start();
    });
    QObject::connect(m_reply, &QNetworkReply::readyRead, &m_context, [this] { read(); });
    QObject::connect(m_reply, &QNetworkReply::finished, &m_context, [this] {
        read();
        if (!m_reply)
            return;
        End end;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        end.replied = status.isValid();
        end.status = status.toInt();
        end.statusText = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        end.body = m_body;
        if (m_reply->error() != QNetworkReply::NoError && !(end.replied && !m_isStream))
            end.error = m_reply->errorString();
        finish(end);
    });
}

SseReply::~SseReply() {
    close();
}

void SseReply::close() {
    m_timer.stop();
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
    m_timer.start();
    if (!m_isStream) {
        m_body.append(bytes.left(64 * 1024 - m_body.size()));
        return;
    }
    QList<QByteArray> events;
    try {
        events = m_lines.feed(bytes);
    } catch (const Error& error) {
        End end;
        end.replied = true;
        end.error = error.message();
        finish(end);
        return;
    }
    for (const QByteArray& data : events) {
        QJsonParseError problem;
        const QJsonDocument document = QJsonDocument::fromJson(data, &problem);
        // A line that is not a JSON object names no job: it is skipped, and the stream goes on.
        if (!document.isObject()) {
            qCWarning(lcClient) << "Skipped a stream event that is not a JSON object:"
                                << problem.errorString();
            continue;
        }
        if (!m_onMessage)
            return; // closed by an earlier message's handler
        // A copy: the handler may close this reply, which drops the member.
        const auto onMessage = m_onMessage;
        onMessage(document.object());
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

} // namespace gradio
