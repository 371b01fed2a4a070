// A client's WebSocket frames as the local Space reads them. The first byte sets the size of the
// pieces the rest arrives in: read in pieces or whole, the frames give the same events. No text
// message is longer than the limit, no ping longer than a control frame, a failure closes with a
// code that says how, nothing but the client's close follows a failure, nothing follows that, and
// a close frame holds any reason.
#include "fuzz/fuzz_input.h"
#include "space/websocket_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const qsizetype piece = data[0] % 16 + 1;
    const QByteArray stream = fuzz_input::bytes(data + 1, size - 1);
    constexpr qsizetype limit = 64;

    WebSocketFrameReader whole(limit);
    const QList<WebSocketEvent> events = whole.read(stream);
    WebSocketFrameReader pieces(limit);
    QList<WebSocketEvent> inPieces;
    for (qsizetype at = 0; at < stream.size(); at += piece)
        inPieces +=
            pieces.read(QByteArrayView(stream).sliced(at, std::min(piece, stream.size() - at)));
    if (inPieces != events)
        __builtin_trap();

    bool failed = false;
    bool closed = false;
    for (const WebSocketEvent& event : events) {
        if (closed)
            __builtin_trap();
        switch (event.kind) {
        case WebSocketEvent::Kind::Text:
            if (failed || event.text.toUtf8().size() > limit)
                __builtin_trap();
            break;
        case WebSocketEvent::Kind::Ping:
            if (failed || event.payload.size() > 125)
                __builtin_trap();
            break;
        case WebSocketEvent::Kind::Failure:
            if (failed || event.text.isEmpty() ||
                (event.code != 1002 && event.code != 1003 && event.code != 1007 &&
                 event.code != 1009))
                __builtin_trap();
            failed = true;
            break;
        case WebSocketEvent::Kind::Close:
            closed = true;
            break;
        }
        // Any reason fits a close frame: a header of 2 bytes and at most 125 after it.
        if (webSocketCloseFrame(event.code, event.text).size() > 2 + 125)
            __builtin_trap();
    }
    return 0;
}
