#pragma once

#include <QByteArray>

class QTcpSocket;
class SpaceProcess;

// HTTP as a hand-written client sends it, for requests and pacing that no HTTP class produces.
// In request bytes, "{port}" stands for the Space's port.

struct RawReply {
    int status = 0; // 0: no answer
    bool closed = false;
    QByteArray text;
};

// Reads one answer from `socket`: its head line by line, then its Content-Length body, so that
// an answer sent right behind it stays unread for the next call. Stops early when the socket
// closes or the time is up.
RawReply readReply(QTcpSocket& socket, int timeoutMs = 10'000);

// `bytes` with "{port}" replaced by the Space's port.
QByteArray forSpace(QByteArray bytes, const SpaceProcess& space);

// Sends `bytes` exactly as given ("{port}" replaced) on a new connection and reads one answer.
RawReply exchange(const SpaceProcess& space, const QByteArray& bytes);

// A POST of `body` to `path` with `headers` (each line ending in CRLF) and its Content-Length.
QByteArray rawPost(const QByteArray& path, const QByteArray& headers, const QByteArray& body);
