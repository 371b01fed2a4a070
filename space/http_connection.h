#pragma once

#include "http_request.h"
#include "http_response.h"

#include <QObject>
#include <QTimer>

class HttpServer;
class QTcpSocket;

// One client connection of the HttpServer: reads its requests one at a time within the
// server's limits, answers each before reading the next, and closes on a refusal, on
// "Connection: close" or HTTP/1.0, and when a deadline passes.
class HttpConnection : public QObject {
    Q_OBJECT

public:
    HttpConnection(QTcpSocket* socket, HttpServer& server);
    ~HttpConnection() override;

    QTcpSocket* socket() const { return m_socket; }
    void answer(const HttpResponse& response);
    // The current request's answer streams: the socket is the caller's to write and close.
    QTcpSocket* streamAnswer();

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

    HttpServer& m_server;
    QTcpSocket* m_socket;
    State m_state = State::Head;
    HttpRequest m_request;
    qsizetype m_discarding = 0; // bytes of a refused body still to come
    QTimer m_deadline;
};
