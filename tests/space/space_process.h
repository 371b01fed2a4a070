#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QUrl>
#include <memory>

struct HttpReply {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
};

// A running `zarnu-space` process on a free loopback port, with plain HTTP and WebSocket helpers.
// Given a launch secret, the process gets it on its standard input, as the app hands it over,
// and every helper's request carries it.
class SpaceProcess {
public:
    explicit SpaceProcess(const QStringList& arguments = {}, const QByteArray& secret = {});
    ~SpaceProcess();

    bool isRunning() const { return m_port != 0; }
    // Ends the process at once, as a crash or a lost host would, without closing its streams.
    void kill();
    // Waits for the process to end by itself (after a signal, say); true when it ended normally
    // with exit code 0.
    bool waitForCleanExit();
    qint64 processId() const { return m_process.processId(); }
    quint16 port() const { return m_port; }
    QString base() const;
    const QByteArray& secret() const { return m_secret; }

    HttpReply get(const QString& path);
    HttpReply post(const QString& path, const QByteArray& contentType, const QByteArray& body);
    HttpReply upload(const QList<QByteArray>& files);
    // Sends the request line exactly as given, for targets a URL class would tidy up.
    HttpReply rawGet(const QByteArray& target);

private:
    HttpReply finish(class QNetworkReply* reply);
    QNetworkRequest request(const QString& path) const;

    QProcess m_process;
    quint16 m_port = 0;
    QByteArray m_secret;
    QNetworkAccessManager m_network;
};

// A queue socket that records every message the server sends.
class QueueClient {
public:
    explicit QueueClient(const SpaceProcess& space);
    ~QueueClient();

    // The next message from the server, or an empty object after a few seconds of silence.
    QJsonObject next();
    void send(const QJsonObject& message);
    bool waitClosed();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The seven inputs of "/run" for an uploaded recording.
QJsonArray runInputs(const QString& serverPath);

// The folder of the Space's file store, from the path of a file it stored.
QString storeRoot(const QString& storedPath);
