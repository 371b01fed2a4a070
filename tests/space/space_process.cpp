#include "tests/space/space_process.h"

#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace {
constexpr int waitMs = 10'000;
}

SpaceProcess::SpaceProcess(const QStringList& arguments, const QByteArray& secret)
    : m_secret(secret) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
    // A test that dies leaves no Space behind, which would hold the test's output open.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    QStringList options{QStringLiteral("--port"), QStringLiteral("0")};
    if (!secret.isEmpty())
        options.append(QStringLiteral("--secret-stdin"));
    m_process.start(QStringLiteral(ZARNU_SPACE_EXECUTABLE), options + arguments);
    if (!m_process.waitForStarted(waitMs))
        return;
    if (!secret.isEmpty())
        m_process.write(secret + '\n');
    m_process.closeWriteChannel();
    while (!m_process.canReadLine() && m_process.waitForReadyRead(waitMs)) {
    }
    const QByteArray line = m_process.readLine().trimmed();
    const QByteArray prefix = "listening on http://127.0.0.1:";
    if (line.startsWith(prefix) && line.endsWith('/'))
        m_port = line.mid(prefix.size(), line.size() - prefix.size() - 1).toUShort();
}

SpaceProcess::~SpaceProcess() {
    m_process.terminate();
    if (!m_process.waitForFinished(waitMs))
        m_process.kill();
}

void SpaceProcess::kill() {
    m_process.kill();
    m_process.waitForFinished(waitMs);
}

bool SpaceProcess::waitForCleanExit() {
    // waitForFinished() is false for a process already seen to end.
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(waitMs)) {
        qWarning("The Space is still running.");
        return false;
    }
    if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0) {
        qWarning("The Space ended with status %d, code %d.", int(m_process.exitStatus()),
                 m_process.exitCode());
        return false;
    }
    return true;
}

QString SpaceProcess::base() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

HttpReply SpaceProcess::finish(QNetworkReply* reply) {
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        done.wait(waitMs);
    HttpReply result{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                     reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                     reply->readAll()};
    reply->deleteLater();
    return result;
}

QNetworkRequest SpaceProcess::request(const QString& path) const {
    QNetworkRequest request(QUrl(base() + path));
    if (!m_secret.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + m_secret);
    return request;
}

HttpReply SpaceProcess::get(const QString& path) {
    return finish(m_network.get(request(path)));
}

HttpReply SpaceProcess::post(const QString& path, const QByteArray& contentType,
                             const QByteArray& body) {
    QNetworkRequest posted = request(path);
    posted.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return finish(m_network.post(posted, body));
}

HttpReply SpaceProcess::upload(const QList<QByteArray>& files) {
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const QByteArray& file : files) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentTypeHeader, "audio/wav");
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       "form-data; name=\"files\"; filename=\"blob\"");
        part.setBody(file);
        form->append(part);
    }
    QNetworkReply* reply = m_network.post(request("/upload"), form);
    form->setParent(reply);
    return finish(reply);
}

HttpReply SpaceProcess::rawGet(const QByteArray& target) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_port);
    if (!socket.waitForConnected(waitMs))
        return {};
    const QByteArray authorization =
        m_secret.isEmpty() ? QByteArray() : "Authorization: Bearer " + m_secret + "\r\n";
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_port) +
                 "\r\n" + authorization + "Connection: close\r\n\r\n");
    // Read until the body announced by Content-Length is complete or the server closes.
    QByteArray response;
    qsizetype headerEnd = -1;
    qsizetype length = -1;
    while ((headerEnd < 0 || response.size() < headerEnd + 4 + length) &&
           socket.waitForReadyRead(waitMs)) {
        response += socket.readAll();
        headerEnd = response.indexOf("\r\n\r\n");
        for (const QByteArray& line : response.left(headerEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
    }
    const QList<QByteArray> statusLine = response.left(response.indexOf("\r\n")).split(' ');
    HttpReply reply;
    reply.status = statusLine.size() > 1 ? statusLine[1].toInt() : 0;
    for (const QByteArray& line : response.left(headerEnd).split('\n')) {
        if (line.toLower().startsWith("content-type:"))
            reply.contentType = line.mid(13).trimmed();
    }
    reply.body = headerEnd < 0 ? QByteArray() : response.mid(headerEnd + 4);
    return reply;
}

struct QueueClient::Private {
    QWebSocket socket;
    QList<QJsonObject> messages;
    bool closed = false;
};

QueueClient::QueueClient(const SpaceProcess& space) : d(std::make_unique<Private>()) {
    QObject::connect(&d->socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
        d->messages.append(QJsonDocument::fromJson(text.toUtf8()).object());
    });
    QObject::connect(&d->socket, &QWebSocket::disconnected, [this] { d->closed = true; });
    QString address = space.base() + QStringLiteral("/queue/join");
    address.replace(0, 4, QStringLiteral("ws"));
    QNetworkRequest request{QUrl(address)};
    if (!space.secret().isEmpty())
        request.setRawHeader("Authorization", "Bearer " + space.secret());
    d->socket.open(request);
}

QueueClient::~QueueClient() {
    QObject::disconnect(&d->socket, nullptr, nullptr, nullptr);
}

QJsonObject QueueClient::next() {
    const bool arrived =
        QTest::qWaitFor([this] { return !d->messages.isEmpty() || d->closed; }, waitMs);
    return arrived && !d->messages.isEmpty() ? d->messages.takeFirst() : QJsonObject();
}

void QueueClient::send(const QJsonObject& message) {
    d->socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson()));
}

bool QueueClient::waitClosed() {
    return QTest::qWaitFor([this] { return d->closed; }, waitMs);
}

QJsonArray runInputs(const QString& serverPath) {
    const QJsonObject recording{
        {"name", serverPath}, {"data", QJsonValue::Null}, {"is_file", true}, {"size", 0}};
    return {"S2ST (Speech to Speech translation)",
            "file",
            recording,
            recording,
            "Howdy!",
            "English",
            "French"};
}

QString storeRoot(const QString& storedPath) {
    return QFileInfo(QFileInfo(storedPath).path()).path();
}
