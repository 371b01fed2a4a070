#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

class QHttpMultiPart;
class QNetworkAccessManager;

namespace gradio {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// The one network access manager every request of the client goes through.
QNetworkAccessManager* networkAccess();

// The outcome of one request: replied is false when no HTTP answer came (refused, reset, or no
// byte within the inactivity limit); error then says why.
struct HttpResult {
    bool replied = false;
    int status = 0;
    QString statusText;
    QByteArray body;
    QString error;
    std::optional<QByteArray> header(const QByteArray& name) const;
    QList<QPair<QByteArray, QByteArray>> headers;
};

Headers jsonHeaders(const QString& token);

// One request with an inactivity limit (settings::requestLimit() unless given). The multipart
// body, when given, is sent instead of body and deleted afterwards.
QCoro::Task<HttpResult> httpRequest(QByteArray method, QUrl url, Headers headers,
                                    QByteArray body = {}, QHttpMultiPart* multipart = nullptr,
                                    std::optional<std::chrono::milliseconds> limit = {});

// Parses a reply body as a JSON object or array; throws gradio::Error with the parser's message.
QJsonValue parseJson(const QByteArray& body);

// POST of a JSON body: (parsed reply, status); ({"error": "Connection errored out."}, 500) when
// no reply came. Throws gradio::Error when the reply is not JSON.
struct PostResult {
    QJsonValue body;
    int status = 0;
};
QCoro::Task<PostResult> post_data(QString url, QJsonObject body, QString token,
                                  std::optional<std::chrono::milliseconds> limit = {});

} // namespace gradio
