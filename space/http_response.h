#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <utility>

// The statuses the Space answers with.
enum class HttpStatus {
    Ok = 200,
    BadRequest = 400,
    Unauthorized = 401,
    Forbidden = 403,
    NotFound = 404,
    MethodNotAllowed = 405,
    RequestTimeout = 408,
    LengthRequired = 411,
    PayloadTooLarge = 413,
    MisdirectedRequest = 421,
    UpgradeRequired = 426,
    RequestHeaderFieldsTooLarge = 431,
    InternalServerError = 500,
    ServiceUnavailable = 503,
    HttpVersionNotSupported = 505,
    InsufficientStorage = 507,
};

// One whole answer to a request.
struct HttpResponse {
    HttpStatus status = HttpStatus::Ok;
    QByteArray contentType;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers; // beyond those every answer carries

    HttpResponse() = default;
    HttpResponse(const QJsonObject& json, HttpStatus code = HttpStatus::Ok);
    HttpResponse(const QJsonArray& json, HttpStatus code = HttpStatus::Ok);
    HttpResponse(QByteArray type, QByteArray content, HttpStatus code = HttpStatus::Ok);

    // The status line and headers, then the body.
    QByteArray serialise(bool keepAlive) const;
};
