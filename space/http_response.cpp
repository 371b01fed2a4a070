#include "space/http_response.h"

#include <QJsonDocument>

namespace {

QByteArray reason(HttpStatus status) {
    switch (status) {
    case HttpStatus::Ok:
        return "OK";
    case HttpStatus::BadRequest:
        return "Bad Request";
    case HttpStatus::Unauthorized:
        return "Unauthorized";
    case HttpStatus::Forbidden:
        return "Forbidden";
    case HttpStatus::NotFound:
        return "Not Found";
    case HttpStatus::MethodNotAllowed:
        return "Method Not Allowed";
    case HttpStatus::RequestTimeout:
        return "Request Timeout";
    case HttpStatus::LengthRequired:
        return "Length Required";
    case HttpStatus::PayloadTooLarge:
        return "Content Too Large";
    case HttpStatus::MisdirectedRequest:
        return "Misdirected Request";
    case HttpStatus::UpgradeRequired:
        return "Upgrade Required";
    case HttpStatus::RequestHeaderFieldsTooLarge:
        return "Request Header Fields Too Large";
    case HttpStatus::InternalServerError:
        return "Internal Server Error";
    case HttpStatus::ServiceUnavailable:
        return "Service Unavailable";
    case HttpStatus::HttpVersionNotSupported:
        return "HTTP Version Not Supported";
    case HttpStatus::InsufficientStorage:
        return "Insufficient Storage";
    }
    return "Unknown";
}

} // namespace

HttpResponse::HttpResponse(const QJsonObject& json, HttpStatus code)
    : HttpResponse("application/json", QJsonDocument(json).toJson(QJsonDocument::Compact), code) {}

HttpResponse::HttpResponse(const QJsonArray& json, HttpStatus code)
    : HttpResponse("application/json", QJsonDocument(json).toJson(QJsonDocument::Compact), code) {}

HttpResponse::HttpResponse(QByteArray type, QByteArray content, HttpStatus code)
    : status(code), contentType(std::move(type)), body(std::move(content)) {}

QByteArray HttpResponse::serialise(bool keepAlive) const {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(int(status)) + ' ' + reason(status) + "\r\n";
    if (!contentType.isEmpty())
        out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "X-Content-Type-Options: nosniff\r\n";
    for (const auto& [name, value] : headers)
        out += name + ": " + value + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    return out + body;
}
