#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QtGlobal>

// The WebSocket frame format as a server reads a client's frames and writes its own (RFC 6455).

enum class WebSocketOpcode : quint8 {
    Continuation = 0x0,
    Text = 0x1,
    Binary = 0x2,
    Close = 0x8,
    Ping = 0x9,
    Pong = 0xA,
};

// The close codes the Space sends.
enum class WebSocketCloseCode : quint16 {
    Normal = 1000,
    GoingAway = 1001,
    ProtocolError = 1002,
    UnsupportedData = 1003,
    NoStatus = 1005, // never on the wire: a close frame that carries no code
    InvalidPayload = 1007,
    PolicyViolated = 1008,
    TooBig = 1009,
};

// One thing a client's frames amounted to.
struct WebSocketEvent {
    enum class Kind {
        Text,    // a whole text message, in `text`
        Ping,    // to be answered with a pong that carries `payload`
        Close,   // the client closes with `code` (1005 when it gave none) and `text` as its reason
        Failure, // the client broke the protocol: the server closes with `code`, `text` says why
    };
    Kind kind = Kind::Text;
    QString text;
    QByteArray payload;
    quint16 code = 0;

    friend bool operator==(const WebSocketEvent&, const WebSocketEvent&) = default;
};

// Reads the frames of one client connection from its bytes as they arrive, in any pieces. Frames
// must be masked and use no reserved bit or opcode; control frames are whole and at most 125
// bytes; fragments follow one another; text is UTF-8; binary messages are not taken; a message
// longer than the limit is refused by its frame header, before its payload. After a failure the
// client's frames are only skipped, looking for its close; after the close nothing more is read.
class WebSocketFrameReader {
public:
    explicit WebSocketFrameReader(qsizetype messageLimit) : m_limit(messageLimit) {}

    // What `bytes`, following those read before, completed.
    QList<WebSocketEvent> read(QByteArrayView bytes);

private:
    enum class Keep { Nothing, Control, Message };

    qsizetype headerSize() const;
    void beginFrame(QList<WebSocketEvent>& events);
    void endFrame(QList<WebSocketEvent>& events);
    void endClose(QList<WebSocketEvent>& events);
    void fail(QList<WebSocketEvent>& events, WebSocketCloseCode code, const QString& why);

    qsizetype m_limit;
    QByteArray m_header; // of the frame being read, while it is incomplete
    bool m_inHeader = true;
    WebSocketOpcode m_opcode = WebSocketOpcode::Continuation;
    bool m_final = false;
    char m_mask[4] = {};
    quint64 m_remaining = 0; // payload bytes of the frame still to come
    quint64 m_unmasked = 0;  // payload bytes of the frame read so far
    Keep m_keep = Keep::Nothing;
    QByteArray m_control;     // the control frame's payload
    QByteArray m_message;     // the fragments of a text message so far
    bool m_inMessage = false; // a text message has begun and not ended
    bool m_failed = false;
    bool m_closed = false;
};

// A whole, unmasked frame as a server sends it.
QByteArray webSocketFrame(WebSocketOpcode opcode, QByteArrayView payload);
// A close frame with `code` (none for 1005) and as much of `reason` as a control frame holds.
QByteArray webSocketCloseFrame(quint16 code, const QString& reason);
