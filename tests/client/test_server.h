#pragma once

#include "space/multipart.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QWebSocketServer>
#include <functional>
#include <memory>

// A loopback HTTP and WebSocket server whose every answer a test scripts: hub records, Space
// configurations, failures, silence, and the queue's messages step by step. It records every
// request and every message a client sends.
class TestServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target; // path with any query
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Response {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool silent = false; // accept the request and never answer
        int delayMs = 0;     // answer this long after the request came in
        // Announce this many bytes of body, send the body as it is and close the connection:
        // a reply cut short. Negative: announce the body's own length.
        qsizetype announcedLength = -1;
        int trickleMs = 0; // send the body one byte at a time, this long apart
        // A body of any length, made as it goes out: each call gives the next piece, sent once
        // the client has taken in most of the last; an empty piece ends the body and closes the
        // connection. No length is announced (after a 101, the pieces are the upgraded
        // protocol's bytes). paceMs apart at least, when set.
        std::function<QByteArray()> pieces;
        int paceMs = 0;
    };
    using Handler = std::function<Response(const Request&)>;

    // One step of the queue script, run for every socket from the start.
    struct Step {
        enum Kind { Send, Expect, Close, Drop, Hold } kind;
        QByteArray text;
    };
    struct Socket {
        QByteArray target;
        QList<QJsonObject> received;
        bool closedByClient = false;
        bool disconnected = false;
    };

    TestServer();
    ~TestServer() override;

    QString address() const; // http://127.0.0.1:PORT
    QString hostPort() const;
    quint16 port() const;

    void route(const QByteArray& method, const QByteArray& path, Handler handler);
    void route(const QByteArray& method, const QByteArray& path, Response response);
    void routeJson(const QByteArray& path, const QJsonValue& json, int status = 200);
    // Serves "/config" and "/info" of a Space and answers uploads with one path per part.
    void serveSpace(const QJsonObject& config, const QJsonObject& info);

    void setQueueScript(QList<Step> steps) { m_script = std::move(steps); }
    // WebSocket upgrades go to the routes like any request, so a silent route leaves the
    // handshake unanswered.
    bool routeUpgrades = false;

    QList<Request> requests;
    QList<Request> requestsTo(const QByteArray& path) const;
    QList<Socket> sockets;
    int uploadedParts = 0;

    static Response json(const QJsonValue& value, int status = 200);
    static Step send(const QJsonObject& message);
    static Step expect() { return {Step::Expect, {}}; }
    static Step close() { return {Step::Close, {}}; }
    static Step drop() { return {Step::Drop, {}}; }
    static Step hold() { return {Step::Hold, {}}; }

    // The parts of a multipart/form-data request, read as the Space reads them; none when the
    // body does not follow the format.
    static QList<multipart::Part> multipartParts(const Request& request);

private:
    void onConnection();
    void readHttp(QTcpSocket* socket);
    void trickle(QTcpSocket* socket, QByteArray rest, int intervalMs);
    void sendPieces(QTcpSocket* socket, std::shared_ptr<std::function<QByteArray()>> pieces,
                    int paceMs);
    void startSocket(QWebSocket* socket);
    void runScript(QWebSocket* socket, int index);

    QTcpServer m_server;
    QWebSocketServer m_sockets{"test", QWebSocketServer::NonSecureMode};
    QMap<QByteArray, Handler> m_routes;
    QList<Step> m_script;
    QMap<QWebSocket*, int> m_position;
    QList<QPointer<QObject>> m_connections; // every socket a client opened, to drop on exit
    QMap<QTcpSocket*, QByteArray> m_buffers;
};
