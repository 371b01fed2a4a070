#include "space/websocket_connection.h"

#include <QTcpSocket>

namespace {

// How long a client has to answer a close, and then to take the last bytes, before its socket
// is dropped.
constexpr std::chrono::milliseconds closingTime{1'000};
// A client that pings without reading the answers gets no more pongs than this waiting for it.
constexpr qint64 unsentBytes = 64 * 1024;

} // namespace

WebSocketConnection::WebSocketConnection(QTcpSocket* socket, qsizetype messageLimit,
                                         QObject* parent)
    : QObject(parent), m_socket(socket), m_reader(messageLimit) {
    m_socket->setParent(this);
    m_closing.setSingleShot(true);
    m_closing.setInterval(closingTime);
    connect(&m_closing, &QTimer::timeout, m_socket, &QTcpSocket::abort);
    connect(m_socket, &QTcpSocket::readyRead, this, &WebSocketConnection::readMore);
    connect(m_socket, &QTcpSocket::disconnected, this, &WebSocketConnection::ended);
    // Frames sent right behind the handshake are already waiting, and a client may have left
    // already; either is told once the owner is listening.
    QMetaObject::invokeMethod(
        this,
        [this] {
            readMore();
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                ended();
        },
        Qt::QueuedConnection);
}

WebSocketConnection::~WebSocketConnection() {
    // The server is going away; a client still there is told so, after what was sent to it
    // (the socket's own destructor would drop what is still unwritten).
    if (isOpen())
        m_socket->write(webSocketCloseFrame(quint16(WebSocketCloseCode::GoingAway), {}));
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->flush();
}

bool WebSocketConnection::isOpen() const {
    return m_state == State::Open && m_socket->state() == QAbstractSocket::ConnectedState;
}

void WebSocketConnection::sendTextMessage(const QString& message) {
    if (isOpen())
        m_socket->write(webSocketFrame(WebSocketOpcode::Text, message.toUtf8()));
}

void WebSocketConnection::close(WebSocketCloseCode code, const QString& reason) {
    if (!isOpen())
        return;
    m_state = State::Closing;
    m_socket->write(webSocketCloseFrame(quint16(code), reason));
    m_closing.start();
}

void WebSocketConnection::readMore() {
    // Read on while closing, to see the client's answer to the close.
    if (m_state == State::Closed)
        return;
    for (const WebSocketEvent& event : m_reader.read(m_socket->readAll()))
        handle(event);
}

void WebSocketConnection::handle(const WebSocketEvent& event) {
    switch (event.kind) {
    case WebSocketEvent::Kind::Text:
        if (isOpen())
            emit textMessageReceived(event.text);
        return;
    case WebSocketEvent::Kind::Ping:
        if (isOpen() && m_socket->bytesToWrite() < unsentBytes)
            m_socket->write(webSocketFrame(WebSocketOpcode::Pong, event.payload));
        return;
    case WebSocketEvent::Kind::Close:
        if (isOpen())
            m_socket->write(webSocketCloseFrame(event.code, {}));
        // Both sides have closed: the server ends the connection first.
        if (m_state != State::Closed) {
            m_state = State::Closing;
            if (!m_closing.isActive())
                m_closing.start();
            m_socket->disconnectFromHost();
        }
        return;
    case WebSocketEvent::Kind::Failure:
        close(WebSocketCloseCode(event.code), event.text);
        return;
    }
}

void WebSocketConnection::ended() {
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    m_closing.stop();
    emit disconnected();
}
