#include "client/status_poll.h"

#include "client/error.h"
#include "client/http.h"
#include "client/settings.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace gradio {

namespace {

QJsonObject statusRecord(const QString& status, const QString& loadStatus, const QString& message,
                         const QString& detail) {
    return {
        {"status", status}, {"load_status", loadStatus}, {"message", message}, {"detail", detail}};
}

} // namespace

bool discussionsEnabledByHeader(const QString& header, bool present) {
    if (!present)
        return true;
    static const QRegularExpression discussion(QString("\\b[Dd]iscussions?\\b"));
    static const QRegularExpression disabled(QString("\\b[Dd]isabled\\b"));
    return !(discussion.match(header).hasMatch() && disabled.match(header).hasMatch());
}

QCoro::Task<bool> checkDiscussions(QString spaceId) {
    const HttpResult reply = co_await httpRequest(
        "HEAD", QUrl(settings::hub() + "/api/spaces/" + spaceId + "/discussions"), {});
    if (!reply.replied)
        co_return false;
    const auto header = reply.header("x-error-message");
    co_return discussionsEnabledByHeader(header ? QString::fromUtf8(*header) : QString(),
                                         header.has_value());
}

QCoro::Task<QJsonObject> pollStatus(QString spaceId, bool isHubId,
                                    std::function<void(const QJsonObject&)> report,
                                    std::optional<std::chrono::milliseconds> limit,
                                    std::stop_token stop) {
    const QString path = isHubId ? "/api/spaces/" + spaceId : "/api/spaces/by-subdomain/" + spaceId;
    QElapsedTimer waiting;
    waiting.start();
    for (;;) {
        const HttpResult reply = co_await httpRequest("GET", QUrl(settings::hub() + path), {});
        QJsonObject body;
        bool readable = reply.replied && reply.status == 200;
        if (readable) {
            try {
                body = parseJson(reply.body).toObject();
            } catch (const Error&) {
                readable = false;
            }
        }
        if (!readable) {
            const QJsonObject record =
                statusRecord("error", "error", "Could not get space status", "NOT_FOUND");
            report(record);
            co_return record;
        }

        const QJsonValue stageValue = body.value("runtime").toObject().value("stage");
        if (!stageValue.isString()) {
            const QJsonObject record = statusRecord(
                "error", "error", "The hub's status of this space could not be read.", "NOT_FOUND");
            report(record);
            co_return record;
        }
        const QString stage = stageValue.toString();
        const QString id = body.value("id").toString();

        QJsonObject record;
        bool again = false;
        if (stage == "STOPPED" || stage == "SLEEPING") {
            record = statusRecord("sleeping", "pending", "Space is asleep. Waking it up...", stage);
            again = true;
        } else if (stage == "PAUSED") {
            record = statusRecord("paused", "error",
                                  "This space has been paused by the author. If you would like to "
                                  "try this demo, consider duplicating the space.",
                                  stage);
            record.insert("discussions_enabled", co_await checkDiscussions(id));
        } else if (stage == "RUNNING" || stage == "RUNNING_BUILDING") {
            record = statusRecord("running", "complete", "", stage);
        } else if (stage == "BUILDING") {
            record = statusRecord("building", "pending", "Space is building...", stage);
            again = true;
        } else {
            record =
                statusRecord("space_error", "error", "This space is experiencing an issue.", stage);
            record.insert("discussions_enabled", co_await checkDiscussions(id));
        }
        report(record);
        if (!again)
            co_return record;
        if (limit && std::chrono::milliseconds(waiting.elapsed() + 1000) > *limit) {
            const QJsonObject givenUp = statusRecord(
                "error", "error",
                QString("The space did not wake up within %1 s.").arg(limit->count() / 1000.0),
                stage);
            report(givenUp);
            co_return givenUp;
        }
        // A precise timer: a coarse one may fire a little early, and polls are at least 1 s apart.
        QTimer pause;
        pause.setSingleShot(true);
        pause.setTimerType(Qt::PreciseTimer);
        pause.start(std::chrono::milliseconds(1000));
        {
            // Runs at once when the stop came earlier; the pause then ends on the next turn.
            const std::stop_callback stopped(stop, [&pause] { pause.start(0); });
            co_await pause;
        }
        if (stop.stop_requested()) {
            const QJsonObject stopped =
                statusRecord("error", "error", "Stopped waiting for the space to wake up.", stage);
            report(stopped);
            co_return stopped;
        }
    }
}

} // namespace gradio
