#pragma once

#include "space/websocket_frames.h"

#include <QObject>
#include <QTimer>

class QTcpSocket;

// The server's side of one WebSocket, on a socket whose opening handshake has been answered:
// text messages in and out, pings answered, and the closing handshake, whoever starts it. A
// client that breaks the protocol is closed with the code that says how; one that does not answer
// a close in a short time is dropped.
class WebSocketConnection : public QObject {
    Q_OBJECT

public:
    // Takes over `socket`; a message may hold at most `messageLimit` bytes.
    WebSocketConnection(QTcpSocket* socket, qsizetype messageLimit, QObject* parent = nullptr);
    ~WebSocketConnection() override;

    // Messages may still be sent: neither side has begun to close.
    bool isOpen() const;
    void sendTextMessage(const QString& message);
    // Sends a close; the socket closes when the client answers it, or after a short time.
    void close(WebSocketCloseCode code, const QString& reason = {});

signals:
    void textMessageReceived(const QString& message);
    // The socket has closed.
    void disconnected();

private:
    enum class State { Open, Closing, Closed };

    void readMore();
    void handle(const WebSocketEvent& event);
    void ended();

    QTcpSocket* m_socket;
    WebSocketFrameReader m_reader;
    State m_state = State::Open;
    QTimer m_closing;
};
