/*
 * Serves HTTP and WebSocket clients from one loopback port, with answers taken from a route table
 * and a step script. A new connection is peeked at first: an upgrade normally goes to the
 * WebSocket server, while other bytes are cut into requests, recorded and answered by the matching
 * route. Upgraded sockets come back through a second signal and walk the shared script, each at
 * its own place in m_position. Everything runs on signals and timers, so the thread's event loop
 * must turn for an answer to go out.
 */
#include "tests/client/test_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

TestServer::TestServer() {
    // Port 0 lets the system pick a free port, so port() and the addresses built from it mean
    // something only after this call.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &TestServer::onConnection);
    connect(&m_sockets, &QWebSocketServer::newConnection, this, [this] {
        // m_sockets does not listen itself: what arrives here are the connections readHttp()
        // passed on, once their handshake is done.
        while (QWebSocket* socket = m_sockets.nextPendingConnection())
            startSocket(socket);
    });
}

TestServer::~TestServer() {
    // Sockets still open must not call back into a half-destroyed server.
    for (const QPointer<QObject>& connection : std::as_const(m_connections))
        if (connection) {
            // The QPointer is null for sockets already deleted after a disconnect. Deleting an
            // open one can emit disconnected, whose handlers write to m_buffers, m_position and
            // sockets.
            connection->disconnect(this);
            delete connection;
        }
}

QString TestServer::address() const {
    return "http://" + hostPort();
}
QString TestServer::hostPort() const {
    return "127.0.0.1:" + QString::number(port());
}
quint16 TestServer::port() const {
    return m_server.serverPort();
}

void TestServer::route(const QByteArray& method, const QByteArray& path, Handler handler) {
    // The key is method, space, path, as in "GET /config". Setting the same pair again replaces
    // the earlier handler.
    m_routes.insert(method + ' ' + path, std::move(handler));
}

void TestServer::route(const QByteArray& method, const QByteArray& path, Response response) {
    // Each request gets its own copy of the response, so a pieces function that holds its state by
    // value starts afresh every time.
    route(method, path, [response](const Request&) { return response; });
}

void TestServer::routeJson(const QByteArray& path, const QJsonValue& value, int status) {
    route("GET", path, json(value, status));
}

void TestServer::serveSpace(const QJsonObject& config, const QJsonObject& info) {
    routeJson("/config", config);
    routeJson("/info", info);
    route("POST", "/upload", [this](const Request& request) {
        QJsonArray paths;
        // The counter runs on across uploads: after a first request with two parts, the next one's
        // paths start at /tmp/uploads/2/blob.
        for (int i = 0; i < multipartParts(request).size(); ++i)
            paths.append(QString("/tmp/uploads/%1/blob").arg(uploadedParts++));
        return json(paths);
    });
    route("POST", "/reset", json(QJsonObject{{"success", true}}));
}

QList<TestServer::Request> TestServer::requestsTo(const QByteArray& path) const {
    QList<Request> found;
    for (const Request& request : requests)
        if (request.path == path)
            found.append(request);
    return found;
}

TestServer::Response TestServer::json(const QJsonValue& value, int status) {
    Response response;
    response.status = status;
    response.body = value.isArray() ? QJsonDocument(value.toArray()).toJson()
                                    : QJsonDocument(value.toObject()).toJson();
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return response;
}

TestServer::Step TestServer::send(const QJsonObject& message) {
    return {Step::Send, QJsonDocument(message).toJson(QJsonDocument::Compact)};
}

void TestServer::onConnection() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_connections.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readHttp(socket); });
        // A later socket may get this one's address: its buffer must not outlive it.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void TestServer::readHttp(QTcpSocket* socket) {
    // A WebSocket upgrade goes to the WebSocket server before anything is read off the socket.
    if (!m_buffers.contains(socket)) {
        // Peeking leaves the handshake in the socket for the WebSocket server to read itself. The
        // check ends once the socket has a buffer entry, so an upgrade is recognised only as a
        // connection's first request.
        const QByteArray head = socket->peek(8192);
        if (!head.contains("\r\n\r\n"))
            return;
        if (!routeUpgrades && head.toLower().contains("upgrade: websocket")) {
            // Otherwise readHttp() would keep taking bytes that now belong to the WebSocket. The
            // disconnected handler stays connected.
            disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
            m_sockets.handleConnection(socket);
            return;
        }
    }
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // One readyRead may bring part of a request or several at once. Each turn takes one whole
    // request; an incomplete one waits in the buffer for the next call.
    for (;;) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        request.path = request.target.split('?').first();
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            // Header names are case-insensitive, so lookups such as "content-length" rely on the
            // lower case. Values keep theirs, since a multipart boundary is case-sensitive.
            request.headers.insert(line.left(colon).trimmed().toLower(),
                                   line.mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // The 4 is the blank line's "\r\n\r\n". With headEnd 100 and length 20, 124 bytes are
        // needed; until then nothing is removed and the head is parsed again next time.
        if (buffer.size() < headEnd + 4 + length)
            return;
        request.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);
        // Recorded before the handler runs, so requests also lists those that get a 404 or
        // silence.
        requests.append(request);

        const auto route = m_routes.find(request.method + ' ' + request.path);
        Response response = route != m_routes.end()
                                ? (*route)(request)
                                : json(QJsonObject{{"error", "not found"}}, 404);
        if (response.silent)
            continue;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
        for (const auto& [name, value] : response.headers)
            out += name + ": " + value + "\r\n";
        if (response.pieces) {
            // Without a Content-Length only the closing marks the body's end, so it is announced.
            // After a 101 the connection carries another protocol instead.
            if (response.status != 101)
                out += "Connection: close\r\n";
            socket->write(out + "\r\n");
            // The connection is the body's from now on: nothing more is read as a request.
            disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
            m_buffers.remove(socket);
            // The function is shared because every timer callback copies its captures: copies of
            // the function itself could each repeat the same piece.
            sendPieces(socket, std::make_shared<std::function<QByteArray()>>(response.pieces),
                       response.paceMs);
            return;
        }
        const qsizetype announced =
            response.announcedLength >= 0 ? response.announcedLength : response.body.size();
        out += "Content-Length: " + QByteArray::number(announced) + "\r\n\r\n";
        if (response.trickleMs > 0) {
            socket->write(out);
            trickle(socket, response.body, response.trickleMs);
            continue;
        }
        if (request.method != "HEAD")
            out += response.body;
        if (response.announcedLength >= 0) {
            socket->write(out);
            // Qt closes only after the pending bytes are written, so the client gets the whole
            // short body before the connection ends.
            socket->disconnectFromHost();
            continue;
        }
        if (response.delayMs > 0)
            QTimer::singleShot(response.delayMs, socket, [socket, out] { socket->write(out); });
        else
            socket->write(out);
    }
}

// Sends one byte per call and reschedules itself with the rest: 5 bytes at 100 ms take about 400
// ms. The socket is the timer's context, so its deletion cancels the next step.
void TestServer::trickle(QTcpSocket* socket, QByteArray rest, int intervalMs) {
    if (rest.isEmpty() || socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->write(rest.left(1));
    QTimer::singleShot(intervalMs, socket, [this, socket, rest, intervalMs] {
        trickle(socket, rest.mid(1), intervalMs);
    });
}

void TestServer::sendPieces(QTcpSocket* socket, std::shared_ptr<std::function<QByteArray()>> pieces,
                            int paceMs) {
    // At most this much waits in the socket, so that a body of any size costs this process little.
    constexpr qint64 waiting = 256 * 1024;
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    int wait = paceMs;
    // With too much still unsent no piece is requested, and the socket is looked at again in 1 ms
    // whatever paceMs says. The check precedes the write, so the backlog can reach 262,144 bytes
    // plus one piece.
    if (socket->bytesToWrite() > waiting) {
        wait = 1;
    } else {
        const QByteArray piece = (*pieces)();
        if (piece.isEmpty()) {
            socket->disconnectFromHost();
            return;
        }
        socket->write(piece);
    }
    QTimer::singleShot(wait, socket,
                       [this, socket, pieces, paceMs] { sendPieces(socket, pieces, paceMs); });
}

void TestServer::startSocket(QWebSocket* socket) {
    m_connections.append(socket);
    // Long messages go out in frames, as servers send them.
    socket->setOutgoingFrameSize(64 * 1024);
    // The handlers keep an index, not a reference, because appending another client's entry may
    // move the list. Entries must therefore stay in place while their sockets live.
    const qsizetype index = sockets.size();
    sockets.append(
        {socket->requestUrl().toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toUtf8(),
         {},
         false,
         false});
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket, index](const QString& text) {
                sockets[index].received.append(QJsonDocument::fromJson(text.toUtf8()).object());
                const int at = m_position.value(socket);
                // A message moves the script on only when it waits at Expect, one step per
                // message. At Hold or past the end it is just recorded.
                if (at < m_script.size() && m_script[at].kind == Step::Expect)
                    runScript(socket, at + 1);
            });
    connect(socket, &QWebSocket::disconnected, this, [this, socket, index] {
        sockets[index].disconnected = true;
        // Counts as the client's doing only if steps were left: with Send, Hold the position stays
        // 1 of 2, so a normal close sets it.
        sockets[index].closedByClient =
            socket->closeCode() == QWebSocketProtocol::CloseCodeNormal &&
            m_position.value(socket) < m_script.size();
        m_position.remove(socket);
        socket->deleteLater();
    });
    runScript(socket, 0);
}

void TestServer::runScript(QWebSocket* socket, int index) {
    for (; index < m_script.size(); ++index) {
        m_position[socket] = index;
        const Step& step = m_script[index];
        switch (step.kind) {
        case Step::Send:
            socket->sendTextMessage(QString::fromUtf8(step.text));
            break;
        case Step::Expect:
        case Step::Hold:
            return;
        case Step::Close:
            m_position[socket] = index + 1;
            socket->close();
            return;
        case Step::Drop:
            // Stored before the abort, which can emit disconnected at once, and that handler reads
            // the position.
            m_position[socket] = index + 1;
            socket->abort();
            return;
        }
    }
    // The position now equals the script's size; the connection stays open.
    m_position[socket] = index;
}

QList<multipart::Part> TestServer::multipartParts(const Request& request) {
    const auto boundary = multipart::boundary(request.headers.value("content-type"));
    if (!boundary)
        return {};
    // Clients send batches far beyond what the local Space takes in one upload.
    constexpr int mostParts = 100'000;
    try {
        return multipart::split(request.body, *boundary, mostParts);
    } catch (const Failure&) {
        // A malformed body looks like one without parts, so the upload route answers with an empty
        // array.
        return {};
    }
}
