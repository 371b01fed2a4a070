#pragma once

#include <QByteArray>

// A WebSocket frame as a client would send it: `head` is its first byte (final bit, reserved bits
// and opcode), then the length in the shortest form and, unless `masked` is false, a mask key and
// the masked payload.
QByteArray clientFrame(quint8 head, const QByteArray& payload, bool masked = true);
