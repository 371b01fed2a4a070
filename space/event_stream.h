#pragma once

#include "space/http_server.h"

#include <QAbstractSocket>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

// A text/event-stream answer to one request: each message goes out as "data: <JSON>" and an
// empty line, in a chunk of its own, and {"msg": "heartbeat"} whenever the stream has been
// quiet for the heartbeat period. The stream writes straight to the request's socket and ends
// it with the last chunk, then closes the connection. A client that leaves a megabyte of it unread
// is dropped.
class EventStream : public QObject {
    Q_OBJECT

public:
    EventStream(HttpResponder&& responder, std::chrono::milliseconds heartbeat,
                QObject* parent = nullptr);
    ~EventStream() override;

    bool isOpen() const;
    void send(const QJsonObject& message);
    // Ends the stream cleanly; gone() follows once the connection has closed.
    void end();

signals:
    // The connection closed: ended by us, left by the client, or broken.
    void gone();

private:
    void writeChunk(const QByteArray& bytes);

    // As its base class: the socket may still be asked for its state while its QTcpSocket part
    // is already destroyed (the base class tells of the disconnection from its destructor).
    QPointer<QAbstractSocket> m_socket;
    QTimer m_heartbeat;
    bool m_ended = false;
};
