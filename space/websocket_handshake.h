#pragma once

#include "space/http_request.h"
#include "space/http_response.h"

#include <QByteArray>
#include <variant>

// The server's side of the opening handshake that turns an HTTP/1.1 request into a WebSocket.
namespace websocket_handshake {

// What a server answers the client's Sec-WebSocket-Key with: the SHA-1 of the key and the
// protocol's own GUID, in base64.
QByteArray acceptKey(const QByteArray& key);

// The answer to a request that asks to become a WebSocket: the head of the 101 answer that
// switches the connection over, or the refusal of a malformed request (400) or of another
// version of the protocol (426, naming version 13).
std::variant<QByteArray, HttpResponse> answer(const HttpRequest& request);

} // namespace websocket_handshake
