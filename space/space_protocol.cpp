/*
 * Translates the protocol enum from option names and into the names and version strings shown to
 * clients.
 */
#include "space/space_protocol.h"

// The match is exact, so "SSE" gives nullopt. "ws" has no way back: protocolName() gives an empty
// string for it.
std::optional<SpaceProtocol> parseSpaceProtocol(const QString& name) {
    if (name == QLatin1String("ws"))
        return SpaceProtocol::WebSocket;
    if (name == QLatin1String("sse"))
        return SpaceProtocol::Sse;
    if (name == QLatin1String("sse_v1"))
        return SpaceProtocol::SseV1;
    if (name == QLatin1String("sse_v2"))
        return SpaceProtocol::SseV2;
    if (name == QLatin1String("sse_v3"))
        return SpaceProtocol::SseV3;
    return std::nullopt;
}

QString protocolName(SpaceProtocol protocol) {
    // Without a default case, compilers can warn when a new protocol has no name here; the return
    // at the end serves values outside the enum.
    switch (protocol) {
    case SpaceProtocol::WebSocket:
        return {};
    case SpaceProtocol::Sse:
        return QStringLiteral("sse");
    case SpaceProtocol::SseV1:
        return QStringLiteral("sse_v1");
    case SpaceProtocol::SseV2:
        return QStringLiteral("sse_v2");
    case SpaceProtocol::SseV3:
        return QStringLiteral("sse_v3");
    }
    return {};
}

QString gradioVersion(SpaceProtocol protocol, bool prefixed) {
    // The prefix matters for sse_v3 alone: 5.9.1 with it, 4.44.1 without. The other protocols
    // ignore it.
    if (prefixed && protocol == SpaceProtocol::SseV3)
        return QStringLiteral("5.9.1");
    switch (protocol) {
    case SpaceProtocol::WebSocket:
        return QStringLiteral("3.50.2");
    case SpaceProtocol::Sse:
        return QStringLiteral("4.5.0");
    case SpaceProtocol::SseV1:
        return QStringLiteral("4.9.0");
    case SpaceProtocol::SseV2:
        return QStringLiteral("4.20.0");
    case SpaceProtocol::SseV3:
        return QStringLiteral("4.44.1");
    }
    return {};
}
