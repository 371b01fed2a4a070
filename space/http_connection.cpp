#include "space/http_connection.h"

#include "space/http_server.h"
#include "space/websocket_handshake.h"

#include <QTcpSocket>
#include <algorithm>

namespace {

// What the socket holds in memory for a connection at most; Qt stops reading from the system
// until it has been taken.
constexpr qint64 readBuffer = 64 * 1024;
// A client that leaves this much of its answers unread is sent nothing more until it reads on:
// requests it sent behind them wait (and its idle time runs), so it cannot pile answers up here.
constexpr qint64 unreadAnswers = 256 * 1024;

} // namespace

HttpConnection::HttpConnection(QTcpSocket* socket, HttpServer& server)
    : QObject(&server), m_server(server), m_socket(socket) {
    m_socket->setParent(this);
    m_socket->setReadBufferSize(readBuffer);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &HttpConnection::expire);
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        m_lastActivity = std::chrono::steady_clock::now();
        readMore();
    });
    connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::readMore);
    // A stream's end waits for its client to take the last bytes, which it may never do.
    connect(m_socket, &QAbstractSocket::stateChanged, this,
            [this](QAbstractSocket::SocketState state) {
                if (state == QAbstractSocket::ClosingState && m_state == State::Streaming)
                    m_deadline.start(m_server.m_limits.requestTime);
            });
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    m_deadline.start(m_server.m_limits.requestTime);
    readMore();
}

HttpConnection::~HttpConnection() {
    // An answer still unwritten reaches its client: the socket's own destructor would drop it.
    // (A socket handed over to a WebSocket is no longer this connection's.)
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->flush();
    if (!m_dropped)
        m_server.connectionClosed();
}

bool HttpConnection::mayBeDropped() const {
    // (A connection whose socket went to a WebSocket is only waiting to be deleted.)
    return !m_dropped && m_socket && m_state != State::Answering && m_state != State::Streaming;
}

void HttpConnection::drop() {
    m_dropped = true;
    --m_server.m_open;
    m_deadline.stop();
    m_socket->abort();
}

void HttpConnection::readMore() {
    if (m_state == State::Head && m_socket->bytesToWrite() < unreadAnswers)
        readHead();
    if (m_state == State::Body)
        readBody();
    if (m_state == State::Discarding)
        discard();
}

void HttpConnection::readHead() {
    // Empty lines before a request are allowed and skipped.
    while (m_socket->peek(2) == "\r\n")
        m_socket->skip(2);
    const qsizetype most = m_server.m_limits.head.bytes;
    // The head stays in the socket until it is whole.
    const QByteArray seen = m_socket->peek(most + 4);
    const qsizetype end = seen.indexOf("\r\n\r\n");
    if (end < 0) {
        if (seen.size() >= most + 4)
            refuse(HttpRefusal{431, QStringLiteral("The request's headers are too large.")});
        return;
    }
    auto parsed = parseRequestHead(seen.left(end), m_server.m_limits.head);
    if (auto* refusal = std::get_if<HttpRefusal>(&parsed)) {
        refuse(*refusal);
        return;
    }
    m_request = std::move(std::get<HttpRequest>(parsed));
    if (const std::optional<HttpResponse> refused = m_server.admit(m_request)) {
        refuse(*refused);
        return;
    }
    m_socket->skip(end + 4);
    if (m_server.isWebSocketRequest(m_request)) {
        openWebSocket();
        return;
    }
    if (m_request.contentLength > m_server.bodyLimit(m_request)) {
        // The body is not kept, only let through, so that the client reads the answer
        // instead of a reset connection; it has the usual time for a head to do so.
        m_socket->write(
            HttpResponse(QJsonObject{{"error", QStringLiteral("The request body is larger "
                                                              "than %1 KB.")
                                                   .arg(m_server.bodyLimit(m_request) / 1024)}},
                         HttpStatus::PayloadTooLarge)
                .serialise(false));
        m_discarding = m_request.contentLength;
        m_state = State::Discarding;
        m_deadline.start(m_server.m_limits.requestTime);
        return;
    }
    if (m_request.header("expect").toLower() == "100-continue")
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    m_bodyClock.start();
    m_request.body.reserve(m_request.contentLength);
    m_state = State::Body;
    watchBodyRate();
}

void HttpConnection::readBody() {
    const qsizetype missing = m_request.contentLength - m_request.body.size();
    if (missing > 0)
        m_request.body += m_socket->read(missing);
    if (m_request.body.size() < m_request.contentLength) {
        watchBodyRate();
        return;
    }
    m_deadline.stop();
    m_state = State::Answering;
    m_server.dispatch(m_request, HttpResponder(this));
}

void HttpConnection::watchBodyRate() {
    // A body has the head's time to start, and must come at the least rate from then on: a
    // deadline that only grew with its length would let one byte every few seconds hold the
    // connection for many minutes.
    const qint64 due = std::chrono::milliseconds(m_server.m_limits.requestTime).count() +
                       m_request.body.size() * 1000 / m_server.m_limits.slowestBody;
    m_deadline.start(std::chrono::milliseconds(std::max<qint64>(due - m_bodyClock.elapsed(), 0)));
}

void HttpConnection::discard() {
    m_discarding -= m_socket->skip(m_discarding);
    if (m_discarding == 0)
        close();
}

void HttpConnection::answer(const HttpResponse& response) {
    if (m_state != State::Answering || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    const bool keepAlive = m_request.keepAlive();
    m_socket->write(response.serialise(keepAlive));
    m_lastActivity = std::chrono::steady_clock::now();
    m_request = {};
    if (!keepAlive) {
        close();
        return;
    }
    m_state = State::Head;
    m_deadline.start(m_server.m_limits.requestTime);
    // A request the client sent right behind this one is already waiting.
    QMetaObject::invokeMethod(this, &HttpConnection::readMore, Qt::QueuedConnection);
}

QTcpSocket* HttpConnection::streamAnswer() {
    m_state = State::Streaming;
    return m_socket;
}

void HttpConnection::refuse(const HttpRefusal& refusal) {
    refuse(HttpResponse(QJsonObject{{"error", refusal.message}}, HttpStatus(refusal.status)));
}

void HttpConnection::refuse(const HttpResponse& response) {
    m_socket->write(response.serialise(false));
    close();
}

void HttpConnection::close() {
    m_state = State::Closing;
    // A client that reads nothing more cannot keep the connection open by that.
    m_deadline.start(m_server.m_limits.requestTime);
    m_socket->disconnectFromHost();
}

void HttpConnection::openWebSocket() {
    const std::variant<QByteArray, HttpResponse> answer = websocket_handshake::answer(m_request);
    if (const auto* refusal = std::get_if<HttpResponse>(&answer)) {
        refuse(*refusal);
        return;
    }
    m_deadline.stop();
    m_state = State::Closing;
    disconnect(m_socket, nullptr, this, nullptr);
    QTcpSocket* socket = std::exchange(m_socket, nullptr);
    socket->setParent(nullptr);
    socket->write(std::get<QByteArray>(answer));
    m_server.openWebSocket(socket);
    deleteLater();
}

void HttpConnection::expire() {
    if (m_state == State::Closing || m_state == State::Discarding || m_state == State::Streaming) {
        m_socket->abort();
        return;
    }
    if (m_state == State::Head && m_socket->bytesAvailable() == 0) {
        close(); // an idle connection: nothing to answer
        return;
    }
    refuse(HttpRefusal{408, QStringLiteral("The request took too long to arrive.")});
}
