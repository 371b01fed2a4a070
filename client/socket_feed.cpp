#include "client/socket_feed.h"

#include "client/log.h"
#include "client/settings.h"

#include <QJsonDocument>
#include <QWebSocket>

namespace gradio {

SocketFeed::SocketFeed(QWebSocket* socket, std::chrono::milliseconds limit) {
    // Checked by the socket against each frame's announced length, before its bytes are read.
    const auto cap = static_cast<quint64>(settings::messageCap());
    socket->setMaxAllowedIncomingFrameSize(cap);
    socket->setMaxAllowedIncomingMessageSize(cap);
    m_timer.setSingleShot(true);
    m_timer.setInterval(limit);
    QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this] {
        push({Kind::TimedOut, {}, {}, false});
    });
    QObject::connect(socket, &QWebSocket::connected, &m_context, [this] {
        push({Kind::Opened, {}, {}, false});
    });
    QObject::connect(
        socket, &QWebSocket::textMessageReceived, &m_context, [this](const QString& text) {
            QJsonParseError problem;
            const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &problem);
            if (!document.isObject()) {
                if (!std::exchange(m_skipped, true))
                    qCWarning(lcClient) << "Skipping queue messages that are not JSON objects:"
                                        << problem.errorString();
                return;
            }
            push({Kind::Message, document.object(), {}, false});
        });
    // A close frame from the server, or our own close, makes the disconnection a clean one. The
    // socket closes itself with "too much data" when a frame or message is beyond its cap: then
    // the rest of it is not waited for.
    QObject::connect(socket, &QWebSocket::aboutToClose, &m_context, [this, socket] {
        m_closeFrameSeen = true;
        if (socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
            // Not from inside the socket's own signal.
            QMetaObject::invokeMethod(socket, &QWebSocket::abort, Qt::QueuedConnection);
    });
    QObject::connect(socket, &QWebSocket::disconnected, &m_context, [this, socket] {
        if (socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
            push({Kind::TooLarge, {}, {}, false});
        else
            push({Kind::Closed, {}, {}, m_closeFrameSeen});
    });
    // A refused upgrade (an HTTP status, a wrong accept key, a proxy that does not upgrade) ends
    // in an error and no disconnection.
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                     &m_context, [this, socket] {
                         push({Kind::Failed, {}, socket->errorString(), false});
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
