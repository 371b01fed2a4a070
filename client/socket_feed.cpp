#include "socket_feed.h"

#include "settings.h"

#include <QWebSocket>

namespace gradio {

SocketFeed::SocketFeed(QWebSocket* socket, std::chrono::milliseconds limit) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(limit);
    QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this] {
        push({Kind::TimedOut, {}, false});
    });
    QObject::connect(socket, &QWebSocket::connected, &m_context, [this] {
        push({Kind::Opened, {}, false});
    });
    QObject::connect(socket, &QWebSocket::textMessageReceived, &m_context,
                     [this](const QString& text) {
                         push({Kind::Message, text, false});
                     });
    QObject::connect(socket, &QWebSocket::textFrameReceived, &m_context,
                     [this, socket](const QString& frame, bool last) {
                         const qint64 size = m_messageSize + frame.size();
                         m_messageSize = last ? 0 : size;
                         if (size > settings::messageCap()) {
                             m_messageSize = 0;
                             push({Kind::TooLarge, {}, false});
                             // Not from inside the socket's own signal.
                             QMetaObject::invokeMethod(socket, &QWebSocket::abort,
                                                       Qt::QueuedConnection);
                         } else if (m_timer.isActive()) {
                             m_timer.start(); // the message is still arriving
                         }
                     });
    // A close frame from the server, or our own close, makes the disconnection a clean one.
    QObject::connect(socket, &QWebSocket::aboutToClose, &m_context,
                     [this] { m_closeFrameSeen = true; });
    QObject::connect(socket, &QWebSocket::disconnected, &m_context, [this] {
        push({Kind::Closed, {}, m_closeFrameSeen});
    });
    // A refused upgrade (an HTTP status, a wrong accept key, a proxy that does not upgrade) ends
    // in an error and no disconnection.
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                     &m_context, [this, socket] {
                         push({Kind::Failed, socket->errorString(), false});
                     });
}

void SocketFeed::push(Event event) {
    m_events.push_back(std::move(event));
    if (auto waiting = std::exchange(m_waiter, {})) {
        m_timer.stop();
        // Resumed from the event loop, never inside the socket's own signal.
        QMetaObject::invokeMethod(
            &m_context, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
}

} // namespace gradio
