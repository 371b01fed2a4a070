#include "http.h"

#include "error.h"
#include "settings.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace gradio {

QNetworkAccessManager* networkAccess() {
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return manager;
}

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

QCoro::Task<HttpResult> httpRequest(QByteArray method, QUrl url, Headers headers, QByteArray body,
                                    QHttpMultiPart* multipart,
                                    std::optional<std::chrono::milliseconds> limit) {
    const auto inactivity = limit.value_or(settings::requestLimit());
    QNetworkRequest request(url);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // Aborts the transfer once no byte has moved for this long, connecting included.
    request.setTransferTimeout(static_cast<int>(inactivity.count()));

    QNetworkReply* reply = multipart
                               ? networkAccess()->sendCustomRequest(request, method, multipart)
                               : networkAccess()->sendCustomRequest(request, method, body);
    if (multipart)
        multipart->setParent(reply);
    co_await reply;

    HttpResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        result.replied = true;
        result.status = status.toInt();
        result.statusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        result.body = reply->readAll();
        result.headers = reply->rawHeaderPairs();
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        result.error = QString("No answer from %1 within %2 s.")
                           .arg(url.host())
                           .arg(inactivity.count() / 1000.0);
    } else {
        result.error = reply->errorString();
    }
    reply->deleteLater();
    co_return result;
}

QJsonValue parseJson(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw Error(QString("The reply is not JSON: %1 at offset %2.")
                        .arg(error.errorString())
                        .arg(error.offset));
    if (document.isArray())
        return document.array();
    return document.object();
}

QCoro::Task<PostResult> post_data(QString url, QJsonObject body, QString token,
                                  std::optional<std::chrono::milliseconds> limit) {
    const HttpResult reply =
        co_await httpRequest("POST", QUrl(url), jsonHeaders(token),
                             QJsonDocument(body).toJson(QJsonDocument::Compact), nullptr, limit);
    if (!reply.replied)
        co_return PostResult{QJsonObject{{"error", "Connection errored out."}}, 500};
    co_return PostResult{parseJson(reply.body), reply.status};
}

} // namespace gradio
