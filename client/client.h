#pragma once

#include "client/file_value.h"
#include "client/job.h"
#include "client/server_dialect.h"
#include "client/space_location.h"
#include "failure/failure.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace gradio {

// How long a connection waits for a sleeping or building Space to wake up unless told otherwise:
// longer than a person waits for a translation.
inline constexpr std::chrono::minutes defaultWakeLimit{5};

struct ClientOptions {
    QString hf_token;
    std::function<void(const QJsonObject&)> status_callback;
    // How long to wait for a sleeping or building Space to wake up; no limit when empty.
    std::optional<std::chrono::milliseconds> wake_limit = defaultWakeLimit;
    // Ends the wait for a sleeping or building Space early, once its owner no longer needs it.
    std::stop_token stop;
    // How long one job may run in all, however lively its server stays (heartbeats, progress),
    // besides the limit on silence; no limit when empty. Generous, for callers that show the wait.
    std::optional<std::chrono::milliseconds> job_limit = std::chrono::minutes(10);
};

// A connection to a Gradio application: its configuration, API description and session hash,
// shared by every job run through it.
class Client : public std::enable_shared_from_this<Client> {
public:
    Client(SpaceLocation location, QString sessionHash, ClientOptions options,
           std::optional<QString> jwt);

    const QJsonObject& config() const { return m_config; }
    const QString& session_hash() const { return m_sessionHash; }
    const std::optional<QJsonObject>& api_info() const { return m_apiInfo; }
    const QMap<QString, int>& endpoints() const { return m_endpoints; }
    // http_protocol//host + path (the path ignored when it is itself an address).
    QString appBase() const;
    // appBase + the server's API prefix ("/gradio_api" on 5.x): every route but /config.
    QString apiBase() const;
    QString queueBase() const;
    // How the server runs jobs and passes files, read from its configuration.
    const ServerDialect& dialect() const { return m_dialect; }

    // Starts a job on an endpoint name ("/run") or fn_index (int). Throws a Failure when the
    // endpoint is unknown or the handle has no API description.
    std::shared_ptr<Job> submit(const QVariant& endpoint, const QVariantList& data);
    // Runs a job to its data event; observe, when given, sees the job before its first event.
    // Throws a Failure, before any request or with the cause of the job's error status.
    QCoro::Task<QJsonObject> predict(QVariant endpoint, QVariantList data,
                                     std::function<void(Job&)> observe = {});

    // Takes the configuration in and fetches the API description unless auth is required.
    QCoro::Task<> finishConnection(QJsonObject config);

private:
    SpaceLocation m_location;
    QString m_sessionHash;
    ClientOptions m_options;
    std::optional<QString> m_jwt;
    QJsonObject m_config;
    QMap<QString, int> m_endpoints;
    std::optional<QJsonObject> m_apiInfo;
    ServerDialect m_dialect;
    std::shared_ptr<class SseSession> m_session; // made with the first job that needs it
};

// Connects to a Space or Gradio server. Throws a Failure with the failure's text, also after
// a status record with load_status "error" (its message).
QCoro::Task<std::shared_ptr<Client>> client(QString reference, ClientOptions options = {});

// GET root + "/config": the configuration with "path" and "root" set. Throws a Failure.
QCoro::Task<QJsonObject> fetchConfig(QString root, QString token);

// The base-36 digits of a random fraction, as a connection's session hash.
QString makeSessionHash();
QString fractionToBase36(double fraction);

} // namespace gradio
