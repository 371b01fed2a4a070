#pragma once

#include "space/http_request.h"
#include "space/http_response.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

class HttpConnection;
class QSocketNotifier;
class QTcpSocket;

// The answer to one request, handed to its route: written whole once, or the socket taken over
// for an answer that streams.
class HttpResponder {
public:
    HttpResponder() = default;
    explicit HttpResponder(HttpConnection* connection);
    HttpResponder(HttpResponder&& other) noexcept;
    HttpResponder& operator=(HttpResponder&& other) noexcept;
    HttpResponder(const HttpResponder&) = delete;
    HttpResponder& operator=(const HttpResponder&) = delete;
    ~HttpResponder();

    void write(const HttpResponse& response);
    // The request's socket while its client is there (null once it has left).
    QTcpSocket* socket() const;
    // Hands the socket over for an answer the caller streams itself and ends by closing it; no
    // further requests are read from it.
    QTcpSocket* takeSocket();

private:
    QPointer<HttpConnection> m_connection;
};

// The Space's HTTP/1.1 server on 127.0.0.1: reads requests within fixed bounds (head size and
// count, bodies by their Content-Length and at a least rate, time for each), lets in only
// requests meant for this address from no other web origin and, when one is set, carrying the
// launch secret, and opens WebSockets on one path. A WebSocket counts as an open connection until
// its socket goes. When every place is taken, a newcomer takes the place of the connection that
// has been quiet longest among those not being answered; when the system has no descriptors left,
// accepting pauses for a moment.
class HttpServer : public QObject {
    Q_OBJECT

public:
    struct Limits {
        HttpHeadLimits head;
        qsizetype bodyBytes = 1024 * 1024;             // any body but an upload
        qsizetype uploadBytes = 20 * 1024 * 1024;      // bodies of the upload path
        std::chrono::milliseconds requestTime{10'000}; // for a head, and a connection's idle time
        qsizetype slowestBody = 32 * 1024; // bytes a second a body may not fall below, after
                                           // the first requestTime
        int connections = 64;              // open at once
    };
    using Handler = std::function<void(const HttpRequest&, HttpResponder&&)>;
    // Takes over the socket of a WebSocket whose opening handshake has been answered.
    using WebSocketHandler = std::function<void(QTcpSocket*)>;

    explicit HttpServer(Limits limits, QObject* parent = nullptr);
    ~HttpServer() override;

    // Listens on 127.0.0.1; returns the port, or 0.
    quint16 listen(quint16 port);
    // Takes no new connections; those open are served on.
    void stopListening();
    // Every request must then carry "Authorization: Bearer <secret>".
    void setSecret(const QByteArray& secret) { m_secret = secret; }

    void route(const QByteArray& method, const QString& path, Handler handler);
    // Routes every path that starts with `prefix`.
    void routePrefix(const QByteArray& method, const QString& prefix, Handler handler);
    void setUploadPath(const QString& path) { m_uploadPath = path; }
    // WebSocket upgrades of GET `path` are answered here and their sockets go to `handler`.
    void routeWebSocket(const QString& path, WebSocketHandler handler);

private:
    friend class HttpConnection;

    // Takes the connections the system holds for us, as many as there is room for.
    void accept();
    // Makes room for one more by closing the quietest connection that may be closed.
    bool makeRoom();
    void connectionClosed();
    // Refuses requests from elsewhere; nothing when the request may go on.
    std::optional<HttpResponse> admit(const HttpRequest& request) const;
    qsizetype bodyLimit(const HttpRequest& request) const;
    bool isWebSocketRequest(const HttpRequest& request) const;
    void dispatch(const HttpRequest& request, HttpResponder&& responder);
    void openWebSocket(QTcpSocket* socket);

    Limits m_limits;
    QTcpServer m_listener;
    // Watches for new connections in place of the listener's own watch, which, when accepting
    // fails for want of descriptors, tries again at once and says nothing of it.
    std::unique_ptr<QSocketNotifier> m_incoming;
    QTimer m_resume;
    QByteArray m_secret;
    QString m_uploadPath;
    QString m_webSocketPath;
    WebSocketHandler m_webSocketHandler;
    QHash<QString, QHash<QByteArray, Handler>> m_routes; // by path, then method
    QList<std::tuple<QByteArray, QString, Handler>> m_prefixRoutes;
    int m_open = 0;
    quint16 m_port = 0; // kept for the Host check once the server has stopped listening
};
