/*
 * Builds one frame byte by byte: head, mask bit with length, then the payload, XORed with a fixed
 * key when masked, so equal arguments give equal bytes.
 */
#include "tests/space/client_frame.h"

QByteArray clientFrame(quint8 head, const QByteArray& payload, bool masked) {
    QByteArray frame(1, char(head));
    const quint8 maskBit = masked ? 0x80 : 0x00;
    const quint64 size = quint64(payload.size());
    if (size < 126) {
        frame += char(maskBit | size);
    } else if (size <= 0xFFFF) {
        frame += char(maskBit | 126);
        // Most significant byte first: 300 (0x012C) goes out as 0x01, 0x2C.
        for (int shift = 8; shift >= 0; shift -= 8)
            frame += char(size >> shift);
    } else {
        frame += char(maskBit | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            frame += char(size >> shift);
    }
    if (!masked)
        return frame + payload;
    const QByteArray key("\x3a\x91\x07\xc4", 4);
    frame += key;
    for (qsizetype i = 0; i < payload.size(); ++i)
        frame += char(payload[i] ^ key[i % 4]);
    return frame;
}
