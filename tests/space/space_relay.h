#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// A loopback relay in front of a server that passes every byte through unchanged both ways,
// noting the method and path of every request it sees going to the server and keeping the files
// of each "POST /upload" (under any API prefix). Connections that switch to WebSocket are only
// relayed from then on.
class SpaceRelay : public QTcpServer {
    Q_OBJECT
public:
    explicit SpaceRelay(quint16 serverPort);

    QString address() const;
    // The body of every file part of every upload, in the order the uploads were sent.
    const QList<QByteArray>& uploadedFiles() const { return m_files; }
    // The media type each of those parts was labelled with.
    const QList<QByteArray>& uploadedTypes() const { return m_types; }
    // The file name each of those parts was given.
    const QStringList& uploadedNames() const { return m_names; }
    // "METHOD /path" of every request, in the order they arrived, query left out.
    const QList<QByteArray>& requests() const { return m_requests; }
    qsizetype count(const QByteArray& request) const { return m_requests.count(request); }

private:
    struct Stream {
        QByteArray pending;
        bool relayOnly = false;
    };

    void relay(QTcpSocket* client);
    // Takes every complete request off the front of the stream.
    void readRequests(Stream& stream);
    void keepFiles(const QByteArray& contentType, const QByteArray& body);

    quint16 m_serverPort;
    QList<QByteArray> m_files;
    QList<QByteArray> m_types;
    QStringList m_names;
    QList<QByteArray> m_requests;
};
