#include "tests/space/raw_http.h"

#include "tests/space/space_process.h"

#include <QElapsedTimer>
#include <QTcpSocket>

RawReply readReply(QTcpSocket& socket, int timeoutMs) {
    RawReply reply;
    QElapsedTimer clock;
    clock.start();
    const auto waitForMore = [&] {
        if (socket.state() != QAbstractSocket::ConnectedState || clock.elapsed() > timeoutMs)
            return false;
        socket.waitForReadyRead(100);
        return true;
    };
    while (!reply.text.endsWith("\r\n\r\n")) {
        if (socket.canReadLine())
            reply.text += socket.readLine();
        else if (!waitForMore())
            break;
    }
    qsizetype remaining = 0;
    for (const QByteArray& line : reply.text.split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            remaining = line.mid(15).trimmed().toLongLong();
    }
    while (remaining > 0) {
        const QByteArray chunk = socket.read(remaining);
        reply.text += chunk;
        remaining -= chunk.size();
        if (chunk.isEmpty() && !waitForMore())
            break;
    }
    reply.closed = socket.state() != QAbstractSocket::ConnectedState;
    const QList<QByteArray> statusLine = reply.text.left(reply.text.indexOf("\r\n")).split(' ');
    reply.status = statusLine.size() > 1 ? statusLine[1].toInt() : 0;
    return reply;
}

QByteArray forSpace(QByteArray bytes, const SpaceProcess& space) {
    return bytes.replace("{port}", QByteArray::number(space.port()));
}

RawReply exchange(const SpaceProcess& space, const QByteArray& bytes) {
    constexpr int waitMs = 10'000;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, space.port());
    if (!socket.waitForConnected(waitMs))
        return {};
    socket.write(forSpace(bytes, space));
    RawReply reply = readReply(socket, waitMs);
    reply.closed = reply.closed || socket.waitForDisconnected(waitMs);
    return reply;
}

QByteArray rawPost(const QByteArray& path, const QByteArray& headers, const QByteArray& body) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n" + headers +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}
