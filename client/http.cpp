#include "client/http.h"

#include "client/log.h"
#include "client/settings.h"
#include "failure/failure.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace gradio {

QNetworkAccessManager* networkAccess() {
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return manager;
}

namespace {

struct Limits {
    std::chrono::milliseconds inactivity;
    std::chrono::milliseconds deadline;
    qint64 maxBytes;
};

Limits limitsFor(RequestKind kind) {
    switch (kind) {
    case RequestKind::File:
        return {settings::requestLimit(), settings::fileDeadline(), settings::fileCap()};
    case RequestKind::Job:
        return {settings::jobLimit(), settings::jobLimit(), settings::messageCap()};
    case RequestKind::Metadata:
        break;
    }
    return {settings::requestLimit(), settings::requestDeadline(), settings::metadataCap()};
}

QString seconds(std::chrono::milliseconds time) {
    return QString::number(time.count() / 1000.0);
}

QString megabytes(qint64 bytes) {
    return QString::number(bytes / (1024.0 * 1024.0));
}

// A reply that the event loop deletes however the request ends.
struct LaterDeletion {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

// Why a transfer was stopped by this side.
enum class Stop { None, Deadline, TooLarge };

// An error of the transfer itself, as opposed to an HTTP status that Qt also reports as an error.
bool transferFailed(QNetworkReply::NetworkError error) {
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           error == QNetworkReply::ProtocolFailure;
}

} // namespace

std::optional<QByteArray> HttpResult::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

Headers jsonHeaders(const QString& token) {
    Headers headers{{"Content-Type", "application/json"}};
    if (!token.isEmpty())
        headers.append({"Authorization", "Bearer " + token.toUtf8()});
    return headers;
}

// The body's length when the server declared it and the body arrived as sent (not decoded from a
// compressed form, whose length differs).
std::optional<qint64> declaredLength(const QNetworkReply& reply) {
    if (!reply.hasRawHeader("Content-Length"))
        return std::nullopt;
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return std::nullopt;
    bool ok = false;
    const qint64 length = reply.rawHeader("Content-Length").trimmed().toLongLong(&ok);
    return ok && length >= 0 ? std::optional<qint64>(length) : std::nullopt;
}

void removeHeader(Headers& headers, const QByteArray& name) {
    headers.removeIf([&name](const auto& header) {
        return header.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

Redirect followRedirect(const QUrl& from, const QByteArray& method, int status,
                        const QByteArray& location) {
    Redirect next;
    next.url = from.resolved(QUrl::fromEncoded(location.trimmed()));
    const QString scheme = next.url.scheme();
    if (location.trimmed().isEmpty() || !next.url.isValid() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        next.url.host().isEmpty()) {
        next.refusal = QString("The server at %1 redirected to an address that cannot be used.")
                           .arg(from.host());
        return next;
    }
    if (from.scheme() == QLatin1String("https") && scheme == QLatin1String("http")) {
        next.refusal = QString("The server at %1 redirected from https to http (%2); an "
                               "unencrypted address is not followed.")
                           .arg(from.host(), next.url.host());
        return next;
    }
    // As browsers do: 303, and 301 or 302 after a POST, fetch the new address with GET.
    const bool toGet = status == 303 || ((status == 301 || status == 302) && method == "POST");
    next.method = toGet && method != "HEAD" ? QByteArray("GET") : method;
    next.keepsBody = !toGet;
    next.keepsCredentials = next.url.scheme() == from.scheme() &&
                            next.url.host().compare(from.host(), Qt::CaseInsensitive) == 0 &&
                            next.url.port(scheme == QLatin1String("https") ? 443 : 80) ==
                                from.port(from.scheme() == QLatin1String("https") ? 443 : 80);
    return next;
}

QCoro::Task<HttpResult> httpRequest(QByteArray method, QUrl url, Headers headers, QByteArray body,
                                    QHttpMultiPart* multipart, RequestKind kind) {
    const Limits limits = limitsFor(kind);
    QHttpMultiPart* form = multipart; // sent once, with the first request, which then owns it
    constexpr int maxRedirects = 10;
    HttpResult result;
    for (int redirects = 0;; ++redirects) {
        QNetworkRequest request(url);
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        // Redirects are followed below, where credentials are kept from other origins.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        // Aborts the transfer once no byte has moved for this long, connecting included.
        request.setTransferTimeout(static_cast<int>(limits.inactivity.count()));

        // HEAD goes through head(): sent as a custom verb, its reply would be awaited for the
        // body its Content-Length announces, which never comes.
        const std::unique_ptr<QNetworkReply, LaterDeletion> reply(
            method == "HEAD" ? networkAccess()->head(request)
            : form           ? networkAccess()->sendCustomRequest(request, method, form)
                             : networkAccess()->sendCustomRequest(request, method, body));
        QNetworkReply* transfer = reply.get();
        if (form)
            form->setParent(transfer);
        Stop stop = Stop::None;
        QObject watch; // ends the connections below with this request
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &watch, [&stop, transfer] {
            stop = Stop::Deadline;
            transfer->abort();
        });
        deadline.start(limits.deadline);
        QObject::connect(transfer, &QNetworkReply::downloadProgress, &watch,
                         [&stop, transfer, max = limits.maxBytes](qint64 received, qint64 total) {
                             if (received > max || total > max) {
                                 stop = Stop::TooLarge;
                                 transfer->abort();
                             }
                         });
        co_await transfer;
        deadline.stop();

        const QVariant status = transfer->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (stop == Stop::Deadline) {
            result.error = QString("No complete answer from %1 within %2 s.")
                               .arg(url.host(), seconds(limits.deadline));
            co_return result;
        }
        if (stop == Stop::TooLarge) {
            result.error = QString("The reply from %1 is larger than %2 MB.")
                               .arg(url.host(), megabytes(limits.maxBytes));
            co_return result;
        }
        if (transfer->error() == QNetworkReply::OperationCanceledError) {
            result.error = QString("No answer from %1 within %2 s.")
                               .arg(url.host(), seconds(limits.inactivity));
            co_return result;
        }
        if (!status.isValid()) {
            result.error = transfer->error() == QNetworkReply::RemoteHostClosedError
                               ? QString("The connection to %1 closed before the reply was "
                                         "complete.")
                                     .arg(url.host())
                               : transfer->errorString();
            co_return result;
        }
        const int code = status.toInt();
        const QByteArray location = transfer->rawHeader("Location");
        const bool complete = !transferFailed(transfer->error());
        if (complete && code >= 300 && code <= 399 && code != 304 && !location.isEmpty()) {
            if (redirects == maxRedirects) {
                result.error = QString("Too many redirects from %1.").arg(url.host());
                co_return result;
            }
            const Redirect next = followRedirect(url, method, code, location);
            if (next.refusal.isEmpty() && form && next.keepsBody)
                result.error = QString("The server at %1 redirected an upload; it is not sent "
                                       "again.")
                                   .arg(url.host());
            else
                result.error = next.refusal;
            if (!result.error.isEmpty())
                co_return result;
            if (!next.keepsCredentials)
                removeHeader(headers, "Authorization");
            if (!next.keepsBody) {
                body.clear();
                removeHeader(headers, "Content-Type");
            }
            url = next.url;
            method = next.method;
            form = nullptr;
            continue;
        }

        const QByteArray received = transfer->readAll();
        const std::optional<qint64> length = declaredLength(*transfer);
        if (method != "HEAD" && code != 204 && code != 304 && length &&
            received.size() != *length) {
            result.error = QString("The reply from %1 ended after %2 of its %3 bytes.")
                               .arg(url.host())
                               .arg(received.size())
                               .arg(*length);
            co_return result;
        }
        if (!complete) {
            result.error = transfer->errorString();
            co_return result;
        }
        result.replied = true;
        result.status = code;
        result.statusText =
            transfer->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        result.body = received;
        result.headers = transfer->rawHeaderPairs();
        co_return result;
    }
}

QJsonValue parseJson(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw Failure(Cause::Unusable, QString("The reply is not JSON: %1 at offset %2.")
                                           .arg(error.errorString())
                                           .arg(error.offset));
    if (document.isArray())
        return document.array();
    return document.object();
}

QCoro::Task<PostResult> post_data(QString url, QJsonObject body, QString token, RequestKind kind) {
    const HttpResult reply =
        co_await httpRequest("POST", QUrl(url), jsonHeaders(token),
                             QJsonDocument(body).toJson(QJsonDocument::Compact), nullptr, kind);
    if (!reply.replied)
        throw Failure(Cause::ConnectionLost, "Connection errored out: " + reply.error);
    co_return PostResult{parseJson(reply.body), reply.status};
}

} // namespace gradio
