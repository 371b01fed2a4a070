#include "tests/space/space_relay.h"

#include "space/multipart.h"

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

} // namespace

SpaceRelay::SpaceRelay(quint16 serverPort) : m_serverPort(serverPort) {
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* client = nextPendingConnection())
            relay(client);
    });
}

QString SpaceRelay::address() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort());
}

void SpaceRelay::relay(QTcpSocket* client) {
    auto* server = new QTcpSocket(client);
    auto stream = std::make_shared<Stream>();
    server->connectToHost(QHostAddress::LocalHost, m_serverPort);
    connect(client, &QTcpSocket::readyRead, server, [this, client, server, stream] {
        QByteArray bytes = client->readAll();
        // Like any reverse proxy, it names the server it forwards to: the Space answers only
        // requests addressed to its own port.
        bytes.replace("Host: 127.0.0.1:" + QByteArray::number(serverPort()) + "\r\n",
                      "Host: 127.0.0.1:" + QByteArray::number(m_serverPort) + "\r\n");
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

void SpaceRelay::readRequests(Stream& stream) {
    while (!stream.relayOnly) {
        const qsizetype headEnd = stream.pending.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = stream.pending.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        const qsizetype bodyStart = headEnd + 4;
        const qsizetype length = header(lines, "content-length").value_or("0").toLongLong();
        if (stream.pending.size() < bodyStart + length)
            return;
        const QByteArray body = stream.pending.mid(bodyStart, length);
        const qsizetype consumed = bodyStart + length;
        stream.pending.remove(0, consumed);
        if (requestLine.size() >= 2)
            m_requests.append(requestLine[0] + ' ' + requestLine[1].split('?').first());
        if (requestLine.size() >= 2 && requestLine[0] == "POST" &&
            requestLine[1].split('?').first().endsWith("/upload"))
            keepFiles(header(lines, "content-type").value_or(""), body);
        if (header(lines, "upgrade").has_value()) {
            stream.relayOnly = true;
            stream.pending.clear();
        }
    }
}

void SpaceRelay::keepFiles(const QByteArray& contentType, const QByteArray& body) {
    const auto boundary = multipart::boundary(contentType);
    if (!boundary)
        return;
    QList<multipart::Part> parts;
    try {
        parts = multipart::split(body, *boundary);
    } catch (const Failure&) {
        return;
    }
    for (const multipart::Part& part : std::as_const(parts))
        if (part.name == QLatin1String("files")) {
            m_files.append(part.data);
            m_types.append(part.contentType);
            m_names.append(part.fileName);
        }
}
