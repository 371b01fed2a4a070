/*
 * Puts the engine, the file store and the job queue behind HTTP routes, chosen once in the
 * constructor from the options. Uploads go into the store, and the paths returned for them serve
 * as references in a job's data and in file requests. Direct calls to the run routes wait in the
 * same queue as WebSocket sessions or event streams, so they take turns for one runner. A timer
 * clears out files past their time.
 */
#include "space/space_server.h"

#include "space/app_description.h"
#include "space/http_run_job.h"
#include "space/multipart.h"
#include "space/queue_session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

using Status = HttpStatus;

// file() cuts this text off by its length, so the route and the handler must share it.
const QString filePrefix = QStringLiteral("/file=");
// A queue message is a job's inputs as JSON: references to uploads, never the audio itself;
// a longer one closes its socket with 1009.
constexpr qsizetype queueMessageBytes = 256 * 1024;
// run() takes the endpoint from the body's fn_index.
constexpr int byFnIndex = -1;

HttpResponse error(const QString& message, Status status) {
    return HttpResponse(QJsonObject{{"error", message}}, status);
}

// Uploads are served back with their own media type only when it is a plain audio type.
QByteArray uploadMediaType(const QByteArray& declared) {
    static const QRegularExpression audio(QStringLiteral("^audio/[a-z0-9.+-]+$"));
    // Parameters and capitals go first: "Audio/WAV; rate=16000" becomes "audio/wav" and matches,
    // while "text/html" does not and is served as plain bytes.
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

// The runner takes references to the engine and the store, and the streams to the queue and the
// runner. The order of the members in the class builds them in that order and destroys them in
// reverse, so moving one there can leave a reference to something not yet built or already gone.
SpaceServer::SpaceServer(std::unique_ptr<Engine> engine, Options options, QObject* parent)
    : QObject(parent), m_engine(std::move(engine)), m_options(options), m_files(options.storeBytes),
      m_runner(*m_engine, m_files, usesFileData(options.protocol)), m_queue(options.queueSize),
      m_streams(options.protocol, m_queue, m_runner,
                {options.heartbeat, options.generationPace, options.answerTime}),
      m_http(options.http) {
    m_http.setSecret(options.secret);
    // Files go within a second of their time, or sooner when the time is shorter; memory freed
    // meanwhile goes back to the system as often.
    m_sweep.setInterval(
        std::min<std::chrono::milliseconds>(options.keepFiles, std::chrono::seconds(1)));
    connect(&m_sweep, &QTimer::timeout, this, [this] {
        m_files.removeOlderThan(m_options.keepFiles);
        m_freedMemory.giveBack();
    });
    m_sweep.start();
    route();
}

SpaceServer::~SpaceServer() {
    // Queue sessions use the queue and the runner: they go while those are still here.
    qDeleteAll(findChildren<QueueSession*>(Qt::FindDirectChildrenOnly));
}

quint16 SpaceServer::listen(quint16 port) {
    if (!m_files.isValid())
        return 0;
    return m_http.listen(port);
}

void SpaceServer::stopServing() {
    m_http.stopListening();
    m_queue.close();
}

// Put together anew for /config and /info from the options and the engine's languages.
app_description::Description SpaceServer::description() const {
    app_description::Description d;
    d.protocol = m_options.protocol;
    d.apiPrefix = m_options.apiPrefix;
    d.queued = m_options.queued;
    // The same pace goes to the sessions and the streams, so what is described here agrees with
    // how jobs behave.
    d.generating = m_options.generationPace.count() > 0;
    d.runNamed = m_options.runNamed;
    d.sourceLanguages = m_engine->sourceLanguages();
    d.targetLanguages = m_engine->targetLanguages();
    return d;
}

void SpaceServer::route() {
    const QString p = m_options.apiPrefix;
    // A handler that answers at once with what it returns.
    using Answer = std::function<HttpResponse(const HttpRequest&)>;
    const auto at = [this](const QByteArray& method, const QString& path, Answer answer) {
        m_http.route(
            method, path,
            [answer = std::move(answer)](const HttpRequest& request, HttpResponder&& responder) {
                responder.write(answer(request));
            });
    };
    at("GET", "/config",
       [this](const HttpRequest&) { return HttpResponse(app_description::config(description())); });
    at("GET", p + "/info",
       [this](const HttpRequest&) { return HttpResponse(app_description::info(description())); });
    at("POST", p + "/upload", [this](const HttpRequest& request) { return upload(request); });
    // This must be the path routed just above, prefix included.
    m_http.setUploadPath(p + "/upload");
    for (const int index : {app_description::runIndex, app_description::s2stIndex}) {
        const QString name = index == app_description::runIndex ? "run" : "s2st";
        // A job answers only after its turn in the queue, so run() takes the responder over
        // instead of returning a response as the handlers of at() do. The index is captured by
        // value, which gives the two routes their own endpoint.
        m_http.route("POST", p + "/run/" + name,
                     [this, index](const HttpRequest& request, HttpResponder&& responder) {
                         run(index, request, std::move(responder));
                     });
    }
    // Gradio 3.x's route for calls by fn_index.
    m_http.route("POST", p + "/run/predict",
                 [this](const HttpRequest& request, HttpResponder&& responder) {
                     run(byFnIndex, request, std::move(responder));
                 });
    at("POST", p + "/reset", [](const HttpRequest& request) {
        // Jobs end when their socket closes, so there is nothing left to cancel here.
        if (!jsonObject(request.body))
            return error(QStringLiteral("Expected a JSON object."), Status::BadRequest);
        return HttpResponse(QJsonObject{{"success", true}});
    });
    // The stored path is itself part of the address, so this route matches by its beginning and
    // not as a whole.
    m_http.routePrefix("GET", p + filePrefix,
                       [this](const HttpRequest& request, HttpResponder&& responder) {
                           responder.write(file(request));
                       });
    if (m_options.protocol == SpaceProtocol::WebSocket) {
        // WebSocket upgrades of this path go to the queue; anything else is told to upgrade.
        m_http.routeWebSocket(p + "/queue/join", [this](QTcpSocket* socket) {
            // The session belongs to the server as its parent but deletes itself when its client
            // has gone; the destructor above takes those still left.
            new QueueSession(std::make_unique<WebSocketConnection>(socket, queueMessageBytes),
                             m_queue, m_runner, {m_options.generationPace, m_options.answerTime},
                             this);
        });
        at("GET", p + "/queue/join", [](const HttpRequest&) {
            return error(QStringLiteral("Join the queue over a WebSocket."),
                         Status::UpgradeRequired);
        });
    } else {
        routeStreams();
    }
}

// The two queue paths swap roles between protocols. With sse, GET /queue/join opens a job's stream
// and POST /queue/data brings its inputs. From sse_v1 on, POST /queue/join brings the inputs and
// GET /queue/data opens the stream of the whole session.
void SpaceServer::routeStreams() {
    const QString p = m_options.apiPrefix;
    // Parses the body before the handler sees it, so the handlers below can count on an object.
    // Refusals use the key "detail", unlike the "error" of the other routes.
    const auto withJson = [this](const QByteArray& method, const QString& path,
                                 std::function<HttpResponse(const QJsonObject&)> then) {
        m_http.route(
            method, path,
            [then = std::move(then)](const HttpRequest& request, HttpResponder&& responder) {
                const std::optional<QJsonObject> body = jsonObject(request.body);
                responder.write(body ? then(*body)
                                     : HttpResponse(QJsonObject{{"detail", "Expected a JSON "
                                                                           "object."}},
                                                    Status::BadRequest));
            });
    };
    withJson("POST", p + "/cancel",
             [this](const QJsonObject& body) { return m_streams.cancel(body); });
    if (m_options.protocol == SpaceProtocol::Sse) {
        m_http.route("GET", p + "/queue/join",
                     [this](const HttpRequest& request, HttpResponder&& responder) {
                         m_streams.openJobStream(request, std::move(responder));
                     });
        withJson("POST", p + "/queue/data",
                 [this](const QJsonObject& body) { return m_streams.receiveData(body); });
        return;
    }
    withJson("POST", p + "/queue/join",
             [this](const QJsonObject& body) { return m_streams.join(body); });
    m_http.route("GET", p + "/queue/data",
                 [this](const HttpRequest& request, HttpResponder&& responder) {
                     m_streams.openSessionStream(request, std::move(responder));
                 });
}

HttpResponse SpaceServer::upload(const HttpRequest& request) {
    const std::optional<QByteArray> boundary = multipart::boundary(request.header("content-type"));
    if (!boundary)
        return error(QStringLiteral("Expected a multipart/form-data body."), Status::BadRequest);
    QList<multipart::Part> parts;
    try {
        // split() throws on a body it cannot take apart; that is the client's mistake, so it
        // becomes a 400 with the reason.
        parts = multipart::split(request.body, *boundary);
    } catch (const Failure& failure) {
        return error(failure.detail(), Status::BadRequest);
    }

    QList<FileStore::Incoming> files;
    // One request may bring several files. Parts under other names are passed over, and the
    // request fails only when no file is left.
    for (const multipart::Part& part : std::as_const(parts)) {
        if (part.name == QLatin1String("files"))
            files.append({part.data, part.fileName, uploadMediaType(part.contentType)});
    }
    if (files.isEmpty())
        return error(QStringLiteral("No part named \"files\" was sent."), Status::BadRequest);
    // The files go in with one call, which gives either their paths or one refusal for the
    // request. A full store answers 507, since trying later can help; another refusal answers 500.
    const auto stored = m_files.store(files);
    if (const auto* paths = std::get_if<QStringList>(&stored))
        return HttpResponse(QJsonArray::fromStringList(*paths));
    if (std::get<FileStore::Refusal>(stored) == FileStore::Refusal::Full)
        return error(QStringLiteral("This Space has no room for more files now; try again in a "
                                    "few minutes."),
                     Status::InsufficientStorage);
    return error(QStringLiteral("The files could not be stored."), Status::InternalServerError);
}

// Serves the two named run routes and the one that picks its endpoint by fn_index. Each refusal
// writes its response here; past them the responder moves into the job, and nothing here may
// answer any more.
void SpaceServer::run(int fnIndex, const HttpRequest& request, HttpResponder&& responder) {
    const std::optional<QJsonObject> body = jsonObject(request.body);
    if (!body || !(*body)[QLatin1String("data")].isArray()) {
        responder.write(error(QStringLiteral("Expected a JSON object with a \"data\" list."),
                              Status::BadRequest));
        return;
    }
    if (fnIndex == byFnIndex) {
        const QJsonValue named = (*body)[QLatin1String("fn_index")];
        // A fraction such as 1.5 turns into 0 in toInt(), and the last comparison refuses it
        // before it can run endpoint 0.
        if (!named.isDouble() || app_description::inputCount(named.toInt()) == 0 ||
            named.toDouble() != named.toInt()) {
            responder.write(error(QStringLiteral("There is no endpoint with this fn_index."),
                                  Status::BadRequest));
            return;
        }
        fnIndex = named.toInt();
    }
    // Asked before the job is made, while the responder is still here to send the 503.
    if (m_queue.isFull()) {
        responder.write(error(QStringLiteral("This application is too busy. Keep trying!"),
                              Status::ServiceUnavailable));
        return;
    }
    // The job deletes itself once it has answered, or when its client leaves while it waits.
    auto* job = new HttpRunJob(std::move(responder), fnIndex,
                               (*body)[QLatin1String("data")].toArray(), m_queue, m_runner);
    m_queue.join(job);
    // The job must have its place before it is marked ready. From then on it may run and delete
    // itself, so it is not used after this line.
    m_queue.ready(job); // its data came with it
}

HttpResponse SpaceServer::file(const HttpRequest& request) const {
    // With the prefix "/gradio_api", 11 + 6 = 17 characters are cut: "/gradio_api/file=/a/b.wav"
    // asks the store for "/a/b.wav".
    const QString path = request.path.mid(m_options.apiPrefix.size() + filePrefix.size());
    const std::optional<FileStore::File> found = m_files.read(path);
    if (!found)
        return error(QStringLiteral("File not found."), Status::NotFound);
    return HttpResponse(found->mediaType, found->content);
}
