#include "space/http_request.h"

#include <QUrl>

namespace {

bool isTokenChar(char c) {
    static const QByteArray others = "!#$%&'*+-.^_`|~";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           others.contains(c);
}

bool isToken(const QByteArray& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Visible ASCII only: no spaces, controls or bytes above 0x7E in a request target.
bool isTarget(const QByteArray& text) {
    return text.startsWith('/') &&
           std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

bool isFieldValue(const QByteArray& text) {
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return (c >= 0 && c < 0x20 && c != '\t') || c == 0x7F; });
}

HttpRefusal badRequest(const QString& why) {
    return {400, why};
}

} // namespace

QByteArray HttpRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key == name)
            return value;
    }
    return {};
}

bool HttpRequest::hasToken(const QByteArray& name, const QByteArray& token) const {
    const QList<QByteArray> tokens = header(name).toLower().split(',');
    return std::any_of(tokens.begin(), tokens.end(),
                       [&token](const QByteArray& each) { return each.trimmed() == token; });
}

bool HttpRequest::keepAlive() const {
    return http10 ? hasToken("connection", "keep-alive") : !hasToken("connection", "close");
}

bool HttpRequest::isWebSocketUpgrade() const {
    return header("upgrade").toLower() == "websocket";
}

std::variant<HttpRequest, HttpRefusal> parseRequestHead(const QByteArray& head,
                                                        const HttpHeadLimits& limits) {
    if (head.size() > limits.bytes)
        return HttpRefusal{431, QStringLiteral("The request's headers are too large.")};
    const QList<QByteArray> lines = head.split('\n');
    const auto line = [&lines](qsizetype i) {
        const QByteArray& raw = lines[i];
        return raw.endsWith('\r') ? raw.chopped(1) : raw;
    };

    HttpRequest request;
    const QList<QByteArray> parts = line(0).split(' ');
    if (parts.size() != 3 || !isToken(parts[0]))
        return badRequest(QStringLiteral("The request line is malformed."));
    if (parts[2] == "HTTP/1.0")
        request.http10 = true;
    else if (parts[2] != "HTTP/1.1")
        return HttpRefusal{505, QStringLiteral("Only HTTP/1.0 and HTTP/1.1 are served.")};
    if (!isTarget(parts[1]))
        return badRequest(QStringLiteral("The request target is not a path."));
    request.method = parts[0];
    const qsizetype question = parts[1].indexOf('?');
    request.path = QUrl::fromPercentEncoding(question < 0 ? parts[1] : parts[1].left(question));
    if (question >= 0)
        request.query.setQuery(QString::fromLatin1(parts[1].mid(question + 1)));

    if (lines.size() - 1 > limits.headerCount)
        return HttpRefusal{431, QStringLiteral("The request has too many headers.")};
    bool hasLength = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray text = line(i);
        const qsizetype colon = text.indexOf(':');
        // A name with no colon, spaces before the colon or a folded line are all refused:
        // readers that disagree on them are how requests get smuggled.
        if (colon <= 0 || !isToken(text.left(colon)))
            return badRequest(QStringLiteral("A request header is malformed."));
        const QByteArray name = text.left(colon).toLower();
        const QByteArray value = text.mid(colon + 1).trimmed();
        if (!isFieldValue(value))
            return badRequest(QStringLiteral("A request header holds control characters."));
        if (name == "transfer-encoding")
            return HttpRefusal{411, QStringLiteral("Send the body with a Content-Length.")};
        if (name == "content-length") {
            bool ok = false;
            const qsizetype length = value.toLongLong(&ok);
            const bool digits = std::all_of(value.begin(), value.end(),
                                            [](char c) { return c >= '0' && c <= '9'; });
            if (!ok || !digits || value.isEmpty() || (hasLength && length != request.contentLength))
                return badRequest(QStringLiteral("The Content-Length is invalid."));
            hasLength = true;
            request.contentLength = length;
        }
        request.headers.append({name, value});
    }
    if (!request.http10 && request.header("host").isEmpty())
        return badRequest(QStringLiteral("The request has no Host."));
    return request;
}
