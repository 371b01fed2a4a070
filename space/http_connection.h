#pragma once

#include "space/http_request.h"
#include "space/http_response.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>

class HttpServer;
class QTcpSocket;

// One client connection of the HttpServer: reads its requests one at a time within the
// server's limits, answers each before reading the next (and not while the client leaves much of
// the last answer unread), and closes on a refusal, on "Connection: close" or HTTP/1.0, and when
// a deadline passes: for a head, for a body that falls below the least rate, for an idle
// connection, and for a client to take the last of an answer.
class HttpConnection : public QObject {
    Q_OBJECT

public:
    HttpConnection(QTcpSocket* socket, HttpServer& server);
    ~HttpConnection() override;

    QTcpSocket* socket() const { return m_socket; }
    void answer(const HttpResponse& response);
    // The current request's answer streams: the socket is the caller's to write and close.
    QTcpSocket* streamAnswer();

    // Nothing is being answered, so the connection may be closed to make room for another.
    bool mayBeDropped() const;
    // When the client last sent something or was last answered.
    std::chrono::steady_clock::time_point quietSince() const { return m_lastActivity; }
    // Closes the connection at once; its place is free from now on.
    void drop();

private:
    enum class State { Head, Body, Answering, Streaming, Discarding, Closing };

    void readMore();
    void readHead();
    void readBody();
    void discard();
    void refuse(const HttpRefusal& refusal);
    void refuse(const HttpResponse& response);
    void close();
    // Answers the request's opening handshake and hands the socket on, or refuses the request.
    void openWebSocket();
    void expire();
    // The time left for the body's next bytes, from its start and how much of it has come.
    void watchBodyRate();

    HttpServer& m_server;
    QTcpSocket* m_socket;
    State m_state = State::Head;
    HttpRequest m_request;
    qsizetype m_discarding = 0; // bytes of a refused body still to come
    QTimer m_deadline;
    QElapsedTimer m_bodyClock;
    std::chrono::steady_clock::time_point m_lastActivity = std::chrono::steady_clock::now();
    bool m_dropped = false;
};
