#include "upload_recorder.h"

#include <QTcpSocket>
#include <memory>
#include <optional>

namespace {

// The value of a header in a request head, or nothing.
std::optional<QByteArray> header(const QList<QByteArray>& lines, const QByteArray& name) {
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed();
    }
    return std::nullopt;
}

// A chunked body decoded, with its length on the wire; nothing while it is incomplete.
std::optional<std::pair<QByteArray, qsizetype>> dechunk(const QByteArray& data, qsizetype at) {
    QByteArray body;
    qsizetype pos = at;
    while (true) {
        const qsizetype lineEnd = data.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return std::nullopt;
        bool ok = false;
        const qsizetype size = data.mid(pos, lineEnd - pos).split(';').first().toLongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
        pos = lineEnd + 2;
        if (size == 0) {
            const qsizetype end = data.indexOf("\r\n\r\n", pos - 2);
            if (end < 0)
                return std::nullopt;
            return std::pair{body, end + 4 - at};
        }
        if (data.size() < pos + size + 2)
            return std::nullopt;
        body += data.mid(pos, size);
        pos += size + 2;
    }
}

} // namespace

UploadRecorder::UploadRecorder(quint16 serverPort) : m_serverPort(serverPort) {
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* client = nextPendingConnection())
            relay(client);
    });
}

QString UploadRecorder::address() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort());
}

void UploadRecorder::relay(QTcpSocket* client) {
    auto* server = new QTcpSocket(client);
    auto stream = std::make_shared<Stream>();
    server->connectToHost(QHostAddress::LocalHost, m_serverPort);
    connect(client, &QTcpSocket::readyRead, server, [this, client, server, stream] {
        const QByteArray bytes = client->readAll();
        server->write(bytes);
        if (!stream->relayOnly) {
            stream->pending += bytes;
            readRequests(*stream);
        }
    });
    connect(server, &QTcpSocket::readyRead, client,
            [client, server] { client->write(server->readAll()); });
    connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
    connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
}

void UploadRecorder::readRequests(Stream& stream) {
    while (!stream.relayOnly) {
        const qsizetype headEnd = stream.pending.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = stream.pending.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        const qsizetype bodyStart = headEnd + 4;
        QByteArray body;
        qsizetype consumed = bodyStart;
        if (header(lines, "transfer-encoding").value_or("").toLower() == "chunked") {
            const auto chunked = dechunk(stream.pending, bodyStart);
            if (!chunked)
                return;
            body = chunked->first;
            consumed += chunked->second;
        } else {
            const qsizetype length = header(lines, "content-length").value_or("0").toLongLong();
            if (stream.pending.size() < bodyStart + length)
                return;
            body = stream.pending.mid(bodyStart, length);
            consumed += length;
        }
        stream.pending.remove(0, consumed);
        if (requestLine.size() >= 2 && requestLine[0] == "POST" &&
            requestLine[1].startsWith("/upload"))
            keepFiles(header(lines, "content-type").value_or(""), body);
        if (header(lines, "upgrade").has_value()) {
            stream.relayOnly = true;
            stream.pending.clear();
        }
    }
}

void UploadRecorder::keepFiles(const QByteArray& contentType, const QByteArray& body) {
    const qsizetype at = contentType.indexOf("boundary=");
    if (at < 0)
        return;
    QByteArray boundary = contentType.mid(at + 9).split(';').first().trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        const qsizetype partStart = pos + delimiter.size();
        if (body.mid(partStart, 2) == "--")
            return;
        const qsizetype next = body.indexOf("\r\n" + delimiter, partStart);
        const qsizetype headEnd = body.indexOf("\r\n\r\n", partStart);
        if (next < 0 || headEnd < 0 || headEnd > next)
            return;
        if (body.mid(partStart, headEnd - partStart).contains("filename="))
            m_files.append(body.mid(headEnd + 4, next - headEnd - 4));
        pos = next + 2;
    }
}
