#include "space/http_server.h"

#include "space/http_connection.h"

#include <QSocketNotifier>
#include <QTcpSocket>

namespace {

// After the system refuses to accept (no descriptors left), accepting pauses this long.
constexpr std::chrono::milliseconds acceptPause{200};

HttpResponse refusal(const QString& message, HttpStatus status) {
    return HttpResponse(QJsonObject{{"error", message}}, status);
}

// Compares in a time that does not depend on where the first difference is.
bool sameSecret(const QByteArray& given, const QByteArray& expected) {
    if (given.size() != expected.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
    return difference == 0;
}

} // namespace

HttpResponder::HttpResponder(HttpConnection* connection) : m_connection(connection) {}

HttpResponder::HttpResponder(HttpResponder&& other) noexcept
    : m_connection(std::exchange(other.m_connection, nullptr)) {}

HttpResponder& HttpResponder::operator=(HttpResponder&& other) noexcept {
    m_connection = std::exchange(other.m_connection, nullptr);
    return *this;
}

HttpResponder::~HttpResponder() {
    if (m_connection)
        m_connection->answer(refusal(QStringLiteral("The request was left unanswered."),
                                     HttpStatus::InternalServerError));
}

void HttpResponder::write(const HttpResponse& response) {
    if (HttpConnection* connection = std::exchange(m_connection, nullptr))
        connection->answer(response);
}

QTcpSocket* HttpResponder::socket() const {
    return m_connection ? m_connection->socket() : nullptr;
}

QTcpSocket* HttpResponder::takeSocket() {
    HttpConnection* connection = std::exchange(m_connection, nullptr);
    return connection ? connection->streamAnswer() : nullptr;
}

HttpServer::HttpServer(Limits limits, QObject* parent) : QObject(parent), m_limits(limits) {
    m_resume.setSingleShot(true);
    m_resume.setInterval(acceptPause);
    connect(&m_resume, &QTimer::timeout, this, [this] {
        if (m_incoming)
            m_incoming->setEnabled(true);
    });
}

HttpServer::~HttpServer() {
    // Connections tell the server they closed; they go before the rest of it.
    qDeleteAll(findChildren<HttpConnection*>(Qt::FindDirectChildrenOnly));
}

quint16 HttpServer::listen(quint16 port) {
    if (!m_listener.listen(QHostAddress::LocalHost, port))
        return 0;
    m_port = m_listener.serverPort();
    m_listener.pauseAccepting();
    m_incoming =
        std::make_unique<QSocketNotifier>(m_listener.socketDescriptor(), QSocketNotifier::Read);
    connect(m_incoming.get(), &QSocketNotifier::activated, this, &HttpServer::accept);
    return m_port;
}

void HttpServer::stopListening() {
    m_resume.stop();
    m_incoming.reset();
    m_listener.close();
}

void HttpServer::route(const QByteArray& method, const QString& path, Handler handler) {
    m_routes[path].insert(method, std::move(handler));
}

void HttpServer::routePrefix(const QByteArray& method, const QString& prefix, Handler handler) {
    m_prefixRoutes.append({method, prefix, std::move(handler)});
}

void HttpServer::routeWebSocket(const QString& path, WebSocketHandler handler) {
    m_webSocketPath = path;
    m_webSocketHandler = std::move(handler);
}

void HttpServer::accept() {
    // The listener's watch must be off whenever this one is on: the system tells one watch per
    // socket of what happens on it.
    m_incoming->setEnabled(false);
    if (m_open >= m_limits.connections && !makeRoom())
        return; // on again once a connection closes
    m_listener.setMaxPendingConnections(m_limits.connections - m_open);
    m_listener.waitForNewConnection(0);
    int accepted = 0;
    while (m_listener.hasPendingConnections()) {
        ++m_open;
        ++accepted;
        new HttpConnection(m_listener.nextPendingConnection(), *this);
    }
    m_listener.pauseAccepting(); // taking a connection turned the listener's watch on
    // A connection was waiting, yet none could be taken: the system has no descriptors left,
    // and trying again at once would only spin until some are freed.
    if (accepted == 0)
        m_resume.start();
    else
        m_incoming->setEnabled(true);
}

bool HttpServer::makeRoom() {
    HttpConnection* quietest = nullptr;
    for (HttpConnection* connection : findChildren<HttpConnection*>(Qt::FindDirectChildrenOnly)) {
        if (connection->mayBeDropped() &&
            (!quietest || connection->quietSince() < quietest->quietSince()))
            quietest = connection;
    }
    if (!quietest)
        return false;
    quietest->drop();
    return true;
}

void HttpServer::connectionClosed() {
    --m_open;
    if (m_incoming && !m_resume.isActive())
        m_incoming->setEnabled(true);
}

std::optional<HttpResponse> HttpServer::admit(const HttpRequest& request) const {
    const QByteArray port = QByteArray::number(m_port);
    const QByteArray host = request.header("host").toLower();
    // A name that merely resolves to this machine (DNS rebinding) is not this Space.
    if (host != "127.0.0.1:" + port && host != "localhost:" + port)
        return refusal(QStringLiteral("This server answers only for 127.0.0.1:%1.")
                           .arg(QString::fromLatin1(port)),
                       HttpStatus::MisdirectedRequest);
    // Browsers name the page behind a request; no page may use this server, not even its own.
    const QByteArray origin = request.header("origin");
    const QByteArray site = request.header("sec-fetch-site");
    if (!origin.isEmpty() || (!site.isEmpty() && site != "none"))
        return refusal(QStringLiteral("Requests from web pages are not served."),
                       HttpStatus::Forbidden);
    // A media player sends no headers of its own: a download may name the secret in its query,
    // as notebook servers allow.
    const bool carriesSecret =
        sameSecret(request.header("authorization"), "Bearer " + m_secret) ||
        (request.method == "GET" &&
         sameSecret(request.query.queryItemValue(QStringLiteral("token")).toUtf8(), m_secret));
    if (!m_secret.isEmpty() && !carriesSecret)
        return refusal(QStringLiteral("The request lacks this server's secret."),
                       HttpStatus::Unauthorized);
    return std::nullopt;
}

qsizetype HttpServer::bodyLimit(const HttpRequest& request) const {
    return request.path == m_uploadPath ? m_limits.uploadBytes : m_limits.bodyBytes;
}

bool HttpServer::isWebSocketRequest(const HttpRequest& request) const {
    return !m_webSocketPath.isEmpty() && request.method == "GET" &&
           request.path == m_webSocketPath && request.isWebSocketUpgrade();
}

void HttpServer::dispatch(const HttpRequest& request, HttpResponder&& responder) {
    const auto found = m_routes.constFind(request.path);
    if (found != m_routes.constEnd()) {
        const auto handler = found->constFind(request.method);
        if (handler == found->constEnd()) {
            responder.write(
                refusal(QStringLiteral("Method not allowed."), HttpStatus::MethodNotAllowed));
            return;
        }
        (*handler)(request, std::move(responder));
        return;
    }
    for (const auto& [method, prefix, handler] : m_prefixRoutes) {
        if (method == request.method && request.path.startsWith(prefix)) {
            handler(request, std::move(responder));
            return;
        }
    }
    responder.write(refusal(QStringLiteral("Not found."), HttpStatus::NotFound));
}

void HttpServer::openWebSocket(QTcpSocket* socket) {
    ++m_open;
    connect(socket, &QObject::destroyed, this, &HttpServer::connectionClosed);
    m_webSocketHandler(socket);
}
