/*
 * Decodes the frames a client sends into events and builds the frames the server sends. The reader
 * is a state machine that collects a header, checks it, gathers the payload and acts when the
 * frame ends. Its progress lives in members, so a frame may be split between reads at any byte.
 * After the first error it still steps from frame to frame, but keeps no payload and looks only
 * for the client's close. Once a close has been seen, further bytes are ignored.
 */
#include "space/websocket_frames.h"

#include <QStringDecoder>
#include <QtEndian>

namespace {

// Bounds control frames coming in, and the code and reason of a close going out.
constexpr qsizetype controlPayloadBytes = 125;

bool isControl(WebSocketOpcode opcode) {
    return quint8(opcode) >= 0x8;
}

// 0x0 to 0x2 are continuation, text and binary, 0x8 to 0xA close, ping and pong; the protocol
// reserves the others.
bool isKnown(quint8 opcode) {
    return opcode <= 0x2 || (opcode >= 0x8 && opcode <= 0xA);
}

// Codes a client may close with: the registered ones meant for the wire, and those left to
// libraries and applications.
bool isSendableCloseCode(quint16 code) {
    // The gap leaves out 1004, which is reserved, and 1005 and 1006, which only report a state
    // locally and may not appear in a frame; the same goes for 1015.
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) ||
           (code >= 3000 && code <= 4999);
}

// Strict UTF-8: overlong forms, surrogates, code points past U+10FFFF and a sequence cut short
// are all errors. A leading byte order mark is text like any other.
std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    // Without Stateless, a sequence cut short at the end would be held back for another call
    // instead of counting as an error. ConvertInitialBom keeps the byte order mark that the
    // decoder would otherwise drop.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    // decode() does its work only when its result is converted to a QString, so this must happen
    // before hasError() is asked.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

// Returns the events that these bytes complete, in order, which may be none. Each pass of the loop
// handles one frame, or as much of it as has arrived.
QList<WebSocketEvent> WebSocketFrameReader::read(QByteArrayView bytes) {
    QList<WebSocketEvent> events;
    qsizetype at = 0;
    while (!m_closed) {
        if (m_inHeader) {
            // The size is asked for again after each byte, because the second byte decides how
            // long the header is.
            while (m_header.size() < headerSize() && at < bytes.size())
                m_header.append(bytes[at++]);
            if (m_header.size() < headerSize())
                break;
            beginFrame(events);
        }
        // Compared as quint64 because a client may announce a length beyond qsizetype; the result
        // never exceeds the bytes at hand. A frame without payload takes nothing and ends in this
        // same pass.
        const qsizetype taken = qsizetype(std::min<quint64>(m_remaining, bytes.size() - at));
        QByteArray* into = m_keep == Keep::Control   ? &m_control
                           : m_keep == Keep::Message ? &m_message
                                                     : nullptr;
        if (into) {
            // m_unmasked counts the payload bytes of earlier reads too, so the four-byte key goes
            // on where it stopped: after 6 bytes the next one uses m_mask[2].
            for (qsizetype i = 0; i < taken; ++i)
                into->append(char(bytes[at + i] ^ m_mask[(m_unmasked + i) % 4]));
        }
        at += taken;
        m_unmasked += quint64(taken);
        m_remaining -= quint64(taken);
        // m_inHeader stays false here, so the next read goes on with the payload.
        if (m_remaining > 0)
            break;
        endFrame(events);
    }
    return events;
}

// Asks for two bytes until the second is known. A second byte of 0xFE means masked with length
// form 126, so 2 + 2 + 4 = 8 bytes.
qsizetype WebSocketFrameReader::headerSize() const {
    if (m_header.size() < 2)
        return 2;
    const quint8 second = quint8(m_header[1]);
    const quint8 length = second & 0x7F;
    const qsizetype extended = length == 126 ? 2 : length == 127 ? 8 : 0;
    return 2 + extended + ((second & 0x80) ? 4 : 0);
}

// Sets the frame's length and counters before it checks anything, so that read() can skip the
// payload of a refused frame and find the next header.
void WebSocketFrameReader::beginFrame(QList<WebSocketEvent>& events) {
    const QByteArray whole = std::exchange(m_header, {});
    const auto* header = reinterpret_cast<const uchar*>(whole.constData());
    const quint8 opcode = header[0] & 0x0F;
    const bool reserved = (header[0] & 0x70) != 0;
    const bool masked = (header[1] & 0x80) != 0;
    const quint8 shortLength = header[1] & 0x7F;
    quint64 length = shortLength;
    if (shortLength == 126)
        length = qFromBigEndian<quint16>(header + 2);
    else if (shortLength == 127)
        length = qFromBigEndian<quint64>(header + 2);
    // The key is the last four bytes of the header, whichever length form comes before it.
    if (masked)
        std::copy_n(whole.constData() + whole.size() - 4, 4, m_mask);
    m_inHeader = false;
    m_opcode = WebSocketOpcode(opcode);
    m_final = (header[0] & 0x80) != 0;
    m_remaining = length;
    m_unmasked = 0;
    m_keep = Keep::Nothing;
    // m_message is left alone here: control frames may come between the fragments of a message.
    m_control.clear();
    if (m_failed)
        return; // only the client's close is still looked for; nothing it sends is kept

    if (reserved)
        return fail(events, WebSocketCloseCode::ProtocolError,
                    QStringLiteral("A frame sets a reserved bit; no extension was agreed."));
    if (!isKnown(opcode))
        return fail(events, WebSocketCloseCode::ProtocolError,
                    QStringLiteral("A frame has the unknown opcode %1.").arg(opcode));
    if (!masked)
        return fail(events, WebSocketCloseCode::ProtocolError,
                    QStringLiteral("A client's frames must be masked."));
    if (length >> 63)
        return fail(events, WebSocketCloseCode::ProtocolError,
                    QStringLiteral("A frame's length sets its highest bit."));
    // Handled before the message checks, so a ping between two fragments neither breaks the
    // message nor changes m_inMessage.
    if (isControl(m_opcode)) {
        if (!m_final)
            return fail(events, WebSocketCloseCode::ProtocolError,
                        QStringLiteral("A control frame is fragmented."));
        if (length > controlPayloadBytes)
            return fail(events, WebSocketCloseCode::ProtocolError,
                        QStringLiteral("A control frame carries more than 125 bytes."));
        m_keep = Keep::Control;
        return;
    }
    if (m_opcode == WebSocketOpcode::Continuation && !m_inMessage)
        return fail(events, WebSocketCloseCode::ProtocolError,
                    QStringLiteral("A continuation frame has no message to continue."));
    if (m_opcode != WebSocketOpcode::Continuation && m_inMessage)
        return fail(events, WebSocketCloseCode::ProtocolError,
                    QStringLiteral("A message began before the one before it ended."));
    if (m_opcode == WebSocketOpcode::Binary)
        return fail(events, WebSocketCloseCode::UnsupportedData,
                    QStringLiteral("Only text messages are taken."));
    // Checks the announced length before any payload is stored, and counts all fragments together:
    // with a limit of 1000 and 900 bytes held, a frame of 101 is refused.
    if (length > quint64(m_limit - m_message.size()))
        return fail(events, WebSocketCloseCode::TooBig,
                    QStringLiteral("A message may hold at most %1 KB.").arg(m_limit / 1024));
    m_inMessage = true;
    m_keep = Keep::Message;
}

void WebSocketFrameReader::endFrame(QList<WebSocketEvent>& events) {
    m_inHeader = true;
    if (m_failed) {
        // The payload was skipped, so the client's own code is unknown and NoStatus is reported.
        if (m_opcode == WebSocketOpcode::Close) {
            m_closed = true;
            events.append(
                {WebSocketEvent::Kind::Close, {}, {}, quint16(WebSocketCloseCode::NoStatus)});
        }
        return;
    }
    switch (m_opcode) {
    case WebSocketOpcode::Ping:
        // The payload goes along because a pong has to carry the same bytes back.
        events.append({WebSocketEvent::Kind::Ping, {}, m_control, 0});
        return;
    case WebSocketOpcode::Pong:
        return; // unasked for, or the answer to nothing: either way nothing to do
    case WebSocketOpcode::Close:
        endClose(events);
        return;
    case WebSocketOpcode::Continuation:
    case WebSocketOpcode::Text:
    case WebSocketOpcode::Binary:
        break;
    }
    // Decoding waits for the last fragment, since a character may be split between two frames.
    if (!m_final)
        return;
    m_inMessage = false;
    const std::optional<QString> text = decodeUtf8(m_message);
    m_message.clear();
    if (!text)
        return fail(events, WebSocketCloseCode::InvalidPayload,
                    QStringLiteral("A text message is not valid UTF-8."));
    events.append({WebSocketEvent::Kind::Text, *text, {}, 0});
}

// An empty payload is valid and leaves NoStatus. One byte is an error; from two on, a big-endian
// code comes first, as 03 E8 for 1000, and then the reason.
void WebSocketFrameReader::endClose(QList<WebSocketEvent>& events) {
    WebSocketEvent close{
        WebSocketEvent::Kind::Close, {}, {}, quint16(WebSocketCloseCode::NoStatus)};
    if (m_control.size() == 1) {
        fail(events, WebSocketCloseCode::ProtocolError,
             QStringLiteral("A close frame's code is cut short."));
    } else if (m_control.size() >= 2) {
        const quint16 code = qFromBigEndian<quint16>(m_control.constData());
        const std::optional<QString> reason = decodeUtf8(m_control.mid(2));
        if (!isSendableCloseCode(code))
            fail(events, WebSocketCloseCode::ProtocolError,
                 QStringLiteral("A client may not close with the code %1.").arg(code));
        else if (!reason)
            fail(events, WebSocketCloseCode::InvalidPayload,
                 QStringLiteral("A close frame's reason is not valid UTF-8."));
        else
            close = {WebSocketEvent::Kind::Close, *reason, {}, code};
    }
    // A malformed close still ends what the client sends.
    m_closed = true;
    // A malformed close gives two events, the Failure first: WebSocketConnection answers that with
    // the error's code, and the Close then makes it disconnect.
    events.append(close);
}

// With m_failed set, beginFrame() and endFrame() return before their checks, so only the first
// error is reported.
void WebSocketFrameReader::fail(QList<WebSocketEvent>& events, WebSocketCloseCode code,
                                const QString& why) {
    m_failed = true;
    m_keep = Keep::Nothing;
    m_inMessage = false;
    m_message.clear();
    events.append({WebSocketEvent::Kind::Failure, why, {}, quint16(code)});
}

// Builds a single final frame without a mask, as the protocol requires of a server.
QByteArray webSocketFrame(WebSocketOpcode opcode, QByteArrayView payload) {
    QByteArray frame;
    // Ten bytes are the longest header without a key: two, and eight of length.
    frame.reserve(payload.size() + 10);
    frame.append(char(0x80 | quint8(opcode)));
    // A size of 200 does not fit the seven-bit field, so it is written as 126 and then 00 C8.
    if (payload.size() < 126) {
        frame.append(char(payload.size()));
    } else if (payload.size() <= 0xFFFF) {
        frame.append(char(126));
        char length[2];
        qToBigEndian(quint16(payload.size()), length);
        frame.append(length, 2);
    } else {
        frame.append(char(127));
        char length[8];
        qToBigEndian(quint64(payload.size()), length);
        frame.append(length, 8);
    }
    frame.append(payload);
    return frame;
}

QByteArray webSocketCloseFrame(quint16 code, const QString& reason) {
    // This code may not be sent, so the close goes out empty and the reason is dropped. It happens
    // when a client's close without a code is answered.
    if (code == quint16(WebSocketCloseCode::NoStatus))
        return webSocketFrame(WebSocketOpcode::Close, {});
    QByteArray text = reason.toUtf8();
    constexpr qsizetype reasonBytes = controlPayloadBytes - 2;
    if (text.size() > reasonBytes) {
        // Cut before the character that would not fit whole.
        qsizetype end = reasonBytes;
        // Bytes of the form 10xxxxxx continue a character, so the cut moves back to its first
        // byte: with a three-byte character at 122 to 124, `end` goes from 123 to 122.
        while (end > 0 && (quint8(text[end]) & 0xC0) == 0x80)
            --end;
        text.truncate(end);
    }
    char payload[2];
    qToBigEndian(code, payload);
    return webSocketFrame(WebSocketOpcode::Close, QByteArray(payload, 2) + text);
}
