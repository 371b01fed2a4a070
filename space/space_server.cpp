#include "space_server.h"

#include "app_description.h"
#include "http_run_job.h"
#include "multipart.h"
#include "queue_session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

using Method = QHttpServerRequest::Method;
using Status = QHttpServerResponder::StatusCode;

const QString filePrefix = QStringLiteral("/file=");

QHttpServerResponse error(const QString& message, Status status) {
    return QHttpServerResponse(QJsonObject{{"error", message}}, status);
}

QByteArray header(const QHttpServerRequest& request, const QByteArray& name) {
    for (const auto& [key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Uploads are served back with their own media type only when it is a plain audio type.
QByteArray uploadMediaType(const QByteArray& declared) {
    static const QRegularExpression audio(QStringLiteral("^audio/[a-z0-9.+-]+$"));
    const QByteArray type = declared.split(';').first().trimmed().toLower();
    return audio.match(QString::fromLatin1(type)).hasMatch() ? type : "application/octet-stream";
}

std::optional<QJsonObject> jsonObject(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

SpaceServer::SpaceServer(std::unique_ptr<Engine> engine, Options options, QObject* parent)
    : QObject(parent), m_engine(std::move(engine)), m_options(options),
      m_runner(*m_engine, m_files, usesFileData(options.protocol)), m_queue(options.queueSize),
      m_streams(options.protocol, m_queue, m_runner, {options.heartbeat, options.generationPace}) {
    route();
    connect(&m_http, &QAbstractHttpServer::newWebSocketConnection, this,
            &SpaceServer::acceptQueueSockets);
}

SpaceServer::~SpaceServer() = default;

quint16 SpaceServer::listen(quint16 port) {
    if (!m_files.isValid())
        return 0;
    return m_http.listen(QHostAddress::LocalHost, port);
}

app_description::Description SpaceServer::description() const {
    app_description::Description d;
    d.protocol = m_options.protocol;
    d.apiPrefix = m_options.apiPrefix;
    d.queued = m_options.queued;
    d.generating = m_options.generationPace.count() > 0;
    d.runNamed = m_options.runNamed;
    d.sourceLanguages = m_engine->sourceLanguages();
    d.targetLanguages = m_engine->targetLanguages();
    return d;
}

void SpaceServer::route() {
    const QString p = m_options.apiPrefix;
    m_http.route("/config", Method::Get,
                 [this] { return QHttpServerResponse(app_description::config(description())); });
    m_http.route(p + "/info", Method::Get,
                 [this] { return QHttpServerResponse(app_description::info(description())); });
    m_http.route(p + "/upload", Method::Post,
                 [this](const QHttpServerRequest& request) { return upload(request); });
    for (const int index : {app_description::runIndex, app_description::s2stIndex}) {
        const QString name = index == app_description::runIndex ? "run" : "s2st";
        m_http.route(
            p + "/run/" + name, Method::Post,
            [this, index](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                run(index, request, std::move(responder));
            });
    }
    m_http.route(p + "/reset", Method::Post, [](const QHttpServerRequest& request) {
        // Jobs end when their socket closes, so there is nothing left to cancel here.
        if (!jsonObject(request.body()))
            return error(QStringLiteral("Expected a JSON object."), Status::BadRequest);
        return QHttpServerResponse(QJsonObject{{"success", true}});
    });
    m_http.route(p + "/file=<arg>", Method::Get,
                 [this](const QUrl&, const QHttpServerRequest& request) { return file(request); });
    if (m_options.protocol == SpaceProtocol::WebSocket) {
        // The WebSocket upgrade is taken over by the server once a route has accepted the request.
        m_http.route(p + "/queue/join", Method::Get,
                     [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                         if (header(request, "upgrade").compare("websocket", Qt::CaseInsensitive) !=
                             0)
                             error(QStringLiteral("Join the queue over a WebSocket."),
                                   Status::UpgradeRequired)
                                 .write(std::move(responder));
                     });
    } else {
        routeStreams();
    }
    m_http.setMissingHandler([](const QHttpServerRequest&, QHttpServerResponder&& responder) {
        error(QStringLiteral("Not found."), Status::NotFound).write(std::move(responder));
    });
}

void SpaceServer::routeStreams() {
    const QString p = m_options.apiPrefix;
    const auto withJson = [](const QHttpServerRequest& request,
                             const std::function<QHttpServerResponse(const QJsonObject&)>& then) {
        const std::optional<QJsonObject> body = jsonObject(request.body());
        if (!body)
            return QHttpServerResponse(QJsonObject{{"detail", "Expected a JSON object."}},
                                       Status::BadRequest);
        return then(*body);
    };
    m_http.route(p + "/cancel", Method::Post, [this, withJson](const QHttpServerRequest& request) {
        return withJson(request,
                        [this](const QJsonObject& body) { return m_streams.cancel(body); });
    });
    if (m_options.protocol == SpaceProtocol::Sse) {
        m_http.route(p + "/queue/join", Method::Get,
                     [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                         m_streams.openJobStream(request, std::move(responder));
                     });
        m_http.route(p + "/queue/data", Method::Post,
                     [this, withJson](const QHttpServerRequest& request) {
                         return withJson(request, [this](const QJsonObject& body) {
                             return m_streams.receiveData(body);
                         });
                     });
        return;
    }
    m_http.route(p + "/queue/join", Method::Post,
                 [this, withJson](const QHttpServerRequest& request) {
                     return withJson(
                         request, [this](const QJsonObject& body) { return m_streams.join(body); });
                 });
    m_http.route(p + "/queue/data", Method::Get,
                 [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                     m_streams.openSessionStream(request, std::move(responder));
                 });
}

QHttpServerResponse SpaceServer::upload(const QHttpServerRequest& request) {
    if (request.body().size() > m_options.uploadLimit) {
        return error(QStringLiteral("The upload is larger than %1 MB.")
                         .arg(m_options.uploadLimit / (1024 * 1024)),
                     Status::PayloadTooLarge);
    }
    const std::optional<QByteArray> boundary = multipart::boundary(header(request, "content-type"));
    if (!boundary)
        return error(QStringLiteral("Expected a multipart/form-data body."), Status::BadRequest);
    QString problem;
    const auto parts = multipart::split(request.body(), *boundary, &problem);
    if (!parts)
        return error(problem, Status::BadRequest);

    QJsonArray paths;
    for (const multipart::Part& part : *parts) {
        if (part.name != QLatin1String("files"))
            continue;
        const std::optional<QString> path =
            m_files.store(part.data, part.fileName, uploadMediaType(part.contentType));
        if (!path)
            return error(QStringLiteral("The file could not be stored."),
                         Status::InternalServerError);
        paths.append(*path);
    }
    if (paths.isEmpty())
        return error(QStringLiteral("No part named \"files\" was sent."), Status::BadRequest);
    return QHttpServerResponse(paths);
}

void SpaceServer::run(int fnIndex, const QHttpServerRequest& request,
                      QHttpServerResponder&& responder) {
    const std::optional<QJsonObject> body = jsonObject(request.body());
    if (!body || !(*body)[QLatin1String("data")].isArray()) {
        error(QStringLiteral("Expected a JSON object with a \"data\" list."), Status::BadRequest)
            .write(std::move(responder));
        return;
    }
    if (m_queue.isFull()) {
        error(QStringLiteral("This application is too busy. Keep trying!"),
              Status::ServiceUnavailable)
            .write(std::move(responder));
        return;
    }
    // The job deletes itself once it has answered, or when its client leaves while it waits.
    m_queue.join(new HttpRunJob(std::move(responder), fnIndex,
                                (*body)[QLatin1String("data")].toArray(), m_queue, m_runner));
}

QHttpServerResponse SpaceServer::file(const QHttpServerRequest& request) const {
    const QString path =
        request.url().path(QUrl::FullyDecoded).mid(m_options.apiPrefix.size() + filePrefix.size());
    const std::optional<FileStore::File> found = m_files.read(path);
    if (!found)
        return error(QStringLiteral("File not found."), Status::NotFound);
    return QHttpServerResponse(found->mediaType, found->content);
}

void SpaceServer::acceptQueueSockets() {
    while (m_http.hasPendingWebSocketConnections())
        new QueueSession(m_http.nextPendingWebSocketConnection(), m_queue, m_runner,
                         m_options.generationPace, this);
}
