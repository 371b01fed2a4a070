#pragma once

#include <QString>
#include <optional>

// Which Gradio generation the local Space plays, for clients of each: how it runs queued jobs
// and how it names files.
enum class SpaceProtocol {
    WebSocket, // 3.x: a WebSocket per job, files as {is_file, name}
    Sse,       // 4.0-4.8: a stream per job, data sent by POST when asked
    SseV1,     // 4.9-4.15: jobs joined by POST, one stream per session
    SseV2,     // 4.16 on: as sse_v1, generating outputs sent as edits after the first
    SseV3,     // late 4.x, 5.x: as sse_v2, and "close_stream" when the session is idle
};

// From the names of --protocol: ws, sse, sse_v1, sse_v2, sse_v3.
std::optional<SpaceProtocol> parseSpaceProtocol(const QString& name);
// The "protocol" of /config; empty for WebSocket, whose servers name none.
QString protocolName(SpaceProtocol protocol);
// A Gradio version that spoke this protocol (for sse_v3 with prefixed routes, a 5.x one).
QString gradioVersion(SpaceProtocol protocol, bool prefixed);

inline bool usesFileData(SpaceProtocol protocol) {
    return protocol != SpaceProtocol::WebSocket;
}
inline bool sendsEdits(SpaceProtocol protocol) {
    return protocol >= SpaceProtocol::SseV2;
}
