#include "space/websocket_handshake.h"

#include <QCryptographicHash>

namespace websocket_handshake {

namespace {

HttpResponse refusal(const QString& message, HttpStatus status) {
    return HttpResponse(QJsonObject{{"error", message}}, status);
}

} // namespace

QByteArray acceptKey(const QByteArray& key) {
    return QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                    QCryptographicHash::Sha1)
        .toBase64();
}

std::variant<QByteArray, HttpResponse> answer(const HttpRequest& request) {
    if (request.http10 || !request.hasToken("connection", "upgrade"))
        return refusal(QStringLiteral("A WebSocket opens with an HTTP/1.1 request that asks for "
                                      "\"Connection: Upgrade\"."),
                       HttpStatus::BadRequest);
    if (request.header("sec-websocket-version") != "13") {
        HttpResponse refused = refusal(QStringLiteral("Only version 13 of the WebSocket "
                                                      "protocol is served."),
                                       HttpStatus::UpgradeRequired);
        refused.headers.emplaceBack("Sec-WebSocket-Version", "13");
        return refused;
    }
    const QByteArray key = request.header("sec-websocket-key");
    const auto nonce = QByteArray::fromBase64Encoding(key, QByteArray::AbortOnBase64DecodingErrors);
    if (!nonce || nonce.decoded.size() != 16)
        return refusal(QStringLiteral("The Sec-WebSocket-Key is not 16 bytes in base64."),
                       HttpStatus::BadRequest);
    // No subprotocol and no extension is agreed: the client gets plain frames.
    return QByteArray("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                      "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
                      acceptKey(key) + "\r\n\r\n");
}

} // namespace websocket_handshake
