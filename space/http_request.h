#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrlQuery>
#include <utility>
#include <variant>

// One HTTP/1.x request as the Space's own server reads it.
struct HttpRequest {
    QByteArray method;
    QString path; // percent-decoded
    QUrlQuery query;
    bool http10 = false;
    QList<std::pair<QByteArray, QByteArray>> headers; // names in lower case
    qsizetype contentLength = 0;
    QByteArray body;

    // The value of the first header called `name` (lower case), or nothing.
    QByteArray header(const QByteArray& name) const;
    // The first header called `name` (lower case) lists `token` (lower case) among its
    // comma-separated values, in any case.
    bool hasToken(const QByteArray& name, const QByteArray& token) const;
    // The client may send another request on this connection.
    bool keepAlive() const;
    // The request asks to become a WebSocket.
    bool isWebSocketUpgrade() const;
};

// What the reader takes in one request head.
struct HttpHeadLimits {
    qsizetype bytes = 16 * 1024; // request line and headers together
    int headerCount = 64;
};

// Why a request head was refused, as the answer's status and message.
struct HttpRefusal {
    int status;
    QString message;
};

// Reads a request head: the request line and its header lines, up to (not including) the empty
// line that ends them.
std::variant<HttpRequest, HttpRefusal> parseRequestHead(const QByteArray& head,
                                                        const HttpHeadLimits& limits);
