#include "space/event_stream.h"

#include <QJsonDocument>
#include <QTcpSocket>

namespace {

// A client that leaves this much of its stream unread is not reading it: it is let go, rather
// than everything sent to it being kept here.
constexpr qint64 unreadBytes = 1024 * 1024;

} // namespace

EventStream::EventStream(HttpResponder&& responder, std::chrono::milliseconds heartbeat,
                         QObject* parent)
    : QObject(parent), m_socket(responder.takeSocket()) {
    if (!m_socket) {
        m_ended = true;
        return;
    }
    connect(m_socket, &QAbstractSocket::disconnected, this, &EventStream::gone);
    connect(m_socket, &QObject::destroyed, this, &EventStream::gone);
    m_socket->write("HTTP/1.1 200 OK\r\n"
                    "Content-Type: text/event-stream; charset=utf-8\r\n"
                    "Cache-Control: no-cache\r\n"
                    "Transfer-Encoding: chunked\r\n"
                    "Connection: close\r\n\r\n");
    m_heartbeat.setInterval(heartbeat);
    connect(&m_heartbeat, &QTimer::timeout, this, [this] { send({{"msg", "heartbeat"}}); });
    m_heartbeat.start();
}

EventStream::~EventStream() {
    end();
}

bool EventStream::isOpen() const {
    return !m_ended && m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void EventStream::send(const QJsonObject& message) {
    if (!isOpen())
        return;
    writeChunk("data: " + QJsonDocument(message).toJson(QJsonDocument::Compact) + "\n\n");
    m_heartbeat.start();
    if (m_socket->bytesToWrite() > unreadBytes) {
        m_ended = true;
        m_heartbeat.stop();
        // Once the sender is done: it may still be at work on what the stream's end sets off.
        QMetaObject::invokeMethod(m_socket, &QAbstractSocket::abort, Qt::QueuedConnection);
    }
}

void EventStream::end() {
    if (m_ended)
        return;
    m_ended = true;
    m_heartbeat.stop();
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState) {
        m_socket->write("0\r\n\r\n");
        m_socket->disconnectFromHost();
    }
}

void EventStream::writeChunk(const QByteArray& bytes) {
    m_socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
}
