/*
 * Connects to a Gradio application and starts jobs on it. client() resolves the reference, loads
 * the configuration and, if that fails for a known Space, waits for it to wake and tries once
 * more. finishConnection fills in the endpoint map, dialect and API description, so it must have
 * run before submit can find anything. submit gathers this state into a JobContext and starts the
 * job detached; predict checks the endpoint first, then submits and awaits the result. Jobs on a
 * dialect with a shared stream use one SseSession.
 */
#include "client/client.h"

#include "background/detached_task.h"
#include "client/api_description.h"
#include "client/http.h"
#include "client/job_run.h"
#include "client/log.h"
#include "client/settings.h"
#include "client/sse_session.h"
#include "client/status_poll.h"

#include <QJsonArray>

Q_LOGGING_CATEGORY(lcClient, "zarnu.client")

namespace gradio {

namespace {

// Tells an fn_index from an endpoint name by the variant's type, not its content: the integer 0 is
// an index, the string "0" a name.
bool isNumber(const QVariant& endpoint) {
    switch (endpoint.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Matches the keys of endpointMap, which have no leading slash. Only one slash goes, so "/run" and
// "run" find the same endpoint.
QString withoutLeadingSlash(QString name) {
    if (name.startsWith('/'))
        name.remove(0, 1);
    return name;
}

// The record given to the status callback. Its message is also the text of the Failure thrown
// afterwards, so both say the same.
QJsonObject couldNotLoad() {
    return {{"status", "error"},
            {"message", "Could not load this space."},
            {"load_status", "error"},
            {"detail", "NOT_FOUND"}};
}

// Failing to get a JWT does not stop the connection: the problem is logged and the result is
// empty.
QCoro::Task<std::optional<QString>> fetchJwt(QString spaceId, QString token) {
    const Headers headers{{"Authorization", "Bearer " + token.toUtf8()}};
    const HttpResult reply = co_await httpRequest(
        "GET", QUrl(settings::hub() + "/api/spaces/" + spaceId + "/jwt"), headers);
    QString problem = reply.error;
    if (reply.replied) {
        try {
            // The status is not looked at; a string under "token" decides. A body that is not JSON
            // makes parseJson throw, and the catch turns that into the logged problem.
            const QJsonValue jwt = parseJson(reply.body).toObject().value("token");
            if (jwt.isString())
                co_return jwt.toString();
            problem = QString("the reply (status %1) holds no token").arg(reply.status);
        } catch (const Failure& failure) {
            problem = failure.detail();
        }
    }
    qCCritical(lcClient) << "Could not get a JWT for the space:" << problem;
    co_return std::nullopt;
}

} // namespace

// Only stores its arguments. The object must be owned by a shared_ptr, because finishConnection
// and predict call shared_from_this.
Client::Client(SpaceLocation location, QString sessionHash, ClientOptions options,
               std::optional<QString> jwt)
    : m_location(std::move(location)), m_sessionHash(std::move(sessionHash)),
      m_options(std::move(options)), m_jwt(std::move(jwt)) {}

QString Client::appBase() const {
    const QString path = m_config.value("path").toString();
    if (path.startsWith("http://") || path.startsWith("https://"))
        return m_location.root();
    return m_location.root() + path;
}

QString Client::apiBase() const {
    return appBase() + m_dialect.apiPrefix;
}

QString Client::queueBase() const {
    const QString base = appBase();
    return m_location.ws_protocol + "://" + base.mid(base.indexOf("//") + 2);
}

QCoro::Task<QJsonObject> fetchConfig(QString root, QString token) {
    Headers headers;
    if (!token.isEmpty())
        headers.append({"Authorization", "Bearer " + token.toUtf8()});
    const HttpResult reply = co_await httpRequest("GET", QUrl(root + "/config"), headers);
    if (!reply.replied)
        throw Failure(Cause::Unreachable, reply.error);
    if (reply.status != 200)
        throw Failure(Cause::Unreachable,
                      QString("Could not get config (status %1).").arg(reply.status));
    QJsonObject config = parseJson(reply.body).toObject();
    // A null or missing path becomes an empty string, so the configuration always has the member.
    if (config.value("path").isNull() || config.value("path").isUndefined())
        config.insert("path", "");
    // Overwrites any "root" the server sent with the address actually used, since
    // fetchApiDescription builds its request from it.
    config.insert("root", root);
    co_return config;
}

QCoro::Task<> Client::finishConnection(QJsonObject config) {
    // Keeps the client alive until the request below is done, even if the caller lets go of it.
    auto self = shared_from_this();
    m_config = config;
    m_endpoints = endpointMap(config);
    m_dialect = serverDialect(config);
    // A session belongs to the address and dialect it was made with, so the next submit that needs
    // one makes it anew.
    m_session.reset();
    // The configuration is kept, but no description is fetched.
    if (config.value("auth_required").toBool())
        co_return;
    // A missing description does not fail the connection. On a first connection m_apiInfo then
    // stays empty, and submit refuses to start jobs.
    try {
        m_apiInfo = co_await fetchApiDescription(config, m_options.hf_token);
    } catch (const Failure& failure) {
        qCWarning(lcClient).noquote() << "Could not get api details: " + failure.detail();
    }
}

QCoro::Task<std::shared_ptr<Client>> client(QString reference, ClientOptions options) {
    const SpaceLocation location = co_await resolveReference(reference, options.hf_token);
    const QString sessionHash = makeSessionHash();
    std::optional<QString> jwt;
    // A JWT is asked for only when there is both a token to prove who asks and a known Space to
    // ask about.
    if (!options.hf_token.isEmpty() && location.space_known)
        jwt = co_await fetchJwt(location.space_id, options.hf_token);

    const auto report = options.status_callback;
    const auto handle = std::make_shared<Client>(location, sessionHash, options, jwt);

    // Declared outside the try because C++ allows no co_await inside a catch handler: the text is
    // kept and the waiting happens after the block.
    QString failure;
    try {
        co_await handle->finishConnection(co_await fetchConfig(location.root(), options.hf_token));
        co_return handle;
    } catch (const Failure& error) {
        failure = error.detail();
    }
    qCWarning(lcClient).noquote() << "Could not load the configuration:" << failure;
    // Without a known Space there is nothing whose waking could be awaited, so the first failure
    // is final.
    if (!location.space_known) {
        if (report)
            report(couldNotLoad());
        throw Failure(Cause::Unreachable, couldNotLoad().value("message").toString());
    }

    // Named rather than a temporary in the co_await: GCC 12 destroys such temporaries twice.
    const std::function<void(const QJsonObject&)> forward = [report](const QJsonObject& record) {
        if (report)
            report(record);
    };
    // The second argument is true when the id has exactly one slash, as in "owner/name".
    co_await pollStatus(location.space_id, location.space_id.count('/') == 1, forward,
                        options.wake_limit, options.stop);

    // The second and last attempt, made once the wait has ended without a Failure.
    try {
        co_await handle->finishConnection(co_await fetchConfig(location.root(), options.hf_token));
        co_return handle;
    } catch (const Failure& error) {
        failure = error.detail();
    }
    qCWarning(lcClient).noquote() << "Could not load the configuration after waking:" << failure;
    // The callback gets its error record before the throw, since nothing runs here afterwards.
    if (report)
        report(couldNotLoad());
    throw Failure(Cause::Unreachable, couldNotLoad().value("message").toString());
}

// Returns as soon as the job is started; its outcome arrives through the Job. The Failures thrown
// here come before the job is created.
std::shared_ptr<Job> Client::submit(const QVariant& endpoint, const QVariantList& data) {
    int fnIndex = -1;
    QString label;
    QJsonObject description;
    const QJsonObject api = m_apiInfo.value_or(QJsonObject());
    // A numeric endpoint is labelled "/predict" whatever its index, and its description is found
    // under the index as text, such as "2".
    if (isNumber(endpoint)) {
        fnIndex = endpoint.toInt();
        label = QString("/predict");
        description =
            api.value("unnamed_endpoints").toObject().value(QString::number(fnIndex)).toObject();
    } else {
        // The two lookups use different keys: endpointMap's names have no slash, while the named
        // descriptions keep the server's spelling, such as "/run".
        label = endpoint.toString();
        fnIndex = m_endpoints.value(withoutLeadingSlash(label), -1);
        description = api.value("named_endpoints").toObject().value(label.trimmed()).toObject();
    }
    // Tested before the missing description, so an unknown name is reported as Unusable even when
    // no description was loaded.
    if (fnIndex < 0 && !isNumber(endpoint))
        throw Failure(
            Cause::Unusable,
            QString("There is no endpoint matching that name of fn_index matching that number."));
    if (!m_apiInfo)
        throw Failure(Cause::Undescribed, QString("This Space's API description could not be "
                                                  "loaded, so its endpoints cannot be called."));

    auto job = std::make_shared<Job>(label, fnIndex, appBase(), m_sessionHash);
    job->setToken(m_options.hf_token);
    if (m_dialect.protocol != QueueProtocol::WebSocket)
        job->setCancelRequest(apiBase() + "/cancel"); // from 4.x, even before the job has joined
    // Made by the first job that needs it and reused by later ones. For a dialect without a shared
    // stream m_session stays null.
    if (m_dialect.sharedStream() && !m_session) {
        Headers headers;
        if (!m_options.hf_token.isEmpty())
            headers.append({"Authorization", "Bearer " + m_options.hf_token.toUtf8()});
        m_session = std::make_shared<SseSession>(apiBase(), m_sessionHash, headers);
    }
    JobContext context{appBase(),     apiBase(),          queueBase() + m_dialect.apiPrefix,
                       m_sessionHash, m_options.hf_token, m_jwt,
                       m_config,      description,        m_dialect,
                       m_session,     m_options.job_limit};
    // The job is owned jointly by the detached run and the caller, so it outlives whichever lets
    // go first.
    startDetached(runJob(std::move(context), job, data), QStringLiteral("A job failed"));
    return job;
}

// Checks everything it can before submit, so a refused call sends no request.
QCoro::Task<QJsonObject> Client::predict(QVariant endpoint, QVariantList data,
                                         std::function<void(Job&)> observe) {
    auto self = shared_from_this();
    const int index = isNumber(endpoint)
                          ? endpoint.toInt()
                          : m_endpoints.value(withoutLeadingSlash(endpoint.toString()), -1);
    const QJsonArray dependencies = m_config.value("dependencies").toArray();
    // Covers both an unknown name, which gives -1, and an index past the end: with three
    // dependencies only 0 to 2 pass.
    if (index < 0 || index >= dependencies.size())
        throw Failure(Cause::Unusable, QString("There is no endpoint matching that name of "
                                               "fn_index matching that number."));
    // A continuous function may never finish, so waiting here for its result could last forever.
    if (dependencies.at(index).toObject().value("types").toObject().value("continuous").toBool())
        throw Failure(Cause::Unusable, QString("Cannot call predict on this function as it may "
                                               "run forever. Use submit instead"));
    const std::shared_ptr<Job> job = submit(endpoint, data);
    if (observe)
        observe(*job);
    co_return co_await awaitResult(job);
}

} // namespace gradio
