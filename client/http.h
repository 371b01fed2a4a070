#pragma once

#include "failure/failure.h"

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
class QNetworkReply;

namespace gradio {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// The one network access manager every request of the client goes through.
QNetworkAccessManager* networkAccess();

// The outcome of one request: replied is false when no complete HTTP answer came (refused,
// reset, cut short, too slow or too large); error then says why.
struct HttpResult {
    bool replied = false;
    int status = 0;
    QString statusText;
    QByteArray body;
    QString error;
    std::optional<QByteArray> header(const QByteArray& name) const;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// What a request is for, which sets its limits: how long it may go without a byte, how long it
// may take in all and how large its reply may be.
enum class RequestKind {
    Metadata, // configuration, API description, hub records, resets: settings::requestLimit(),
              // settings::requestDeadline(), settings::metadataCap()
    File,     // a file sent or fetched: settings::fileDeadline(), settings::fileCap()
    Job,      // a job run over HTTP: settings::jobLimit() for both times, settings::messageCap()
};

Headers jsonHeaders(const QString& token);

// One request. Redirects are followed as a browser follows them, except from https to http;
// the "Authorization" header goes only to the origin it was given for. The multipart body, when
// given, is sent instead of body and deleted afterwards.
QCoro::Task<HttpResult> httpRequest(QByteArray method, QUrl url, Headers headers,
                                    QByteArray body = {}, QHttpMultiPart* multipart = nullptr,
                                    RequestKind kind = RequestKind::Metadata);

// Where a redirect leads: the next request, or why it is not followed.
struct Redirect {
    QUrl url;
    QByteArray method;
    bool keepsBody = false;
    bool keepsCredentials = false; // the same scheme, host and port as before
    QString refusal;               // set when the redirect is not followed
};
Redirect followRedirect(const QUrl& from, const QByteArray& method, int status,
                        const QByteArray& location);

// The body's length when the server declared it and the body arrives as sent (not decoded from a
// compressed form, whose length differs).
std::optional<qint64> declaredLength(const QNetworkReply& reply);

void removeHeader(Headers& headers, const QByteArray& name);

// Parses a reply body as a JSON object or array; throws an Unusable Failure with the parser's
// message.
QJsonValue parseJson(const QByteArray& body);

// POST of a JSON body: (parsed reply, status). Throws a ConnectionLost Failure when no reply came
// and an Unusable one when the reply is not JSON.
struct PostResult {
    QJsonValue body;
    int status = 0;
};
QCoro::Task<PostResult> post_data(QString url, QJsonObject body, QString token,
                                  RequestKind kind = RequestKind::Metadata);

} // namespace gradio
