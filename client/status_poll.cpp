/*
 * Asks the hub over HTTP for a Space's runtime stage and turns each answer into a JSON record for
 * the caller's callback. pollStatus repeats request, stage check and pause until the Space runs or
 * an error ends the watch. Its errors leave through fail, which reports before it throws, so the
 * listener has the last record before the awaiting caller sees the Failure. For a paused or broken
 * Space, checkDiscussions makes a second request whose answer goes into that record first.
 */
#include "client/status_poll.h"

#include "client/http.h"
#include "client/settings.h"
#include "failure/failure.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace gradio {

namespace {

// The detail holds the hub's stage name, or NOT_FOUND when no stage could be read.
QJsonObject statusRecord(const QString& status, const QString& loadStatus, const QString& message,
                         const QString& detail) {
    return {
        {"status", status}, {"load_status", loadStatus}, {"message", message}, {"detail", detail}};
}

// Reports the record that ends the watch and fails with its cause.
[[noreturn]] void fail(const std::function<void(const QJsonObject&)>& report,
                       const QJsonObject& record, Cause cause) {
    report(record);
    throw Failure(cause, record.value("message").toString());
}

} // namespace

// Both words must occur, in either order, and only their first letter may vary in case:
// "Discussions are disabled" gives false, "disabled" alone gives true.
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
    // Past this check the HTTP status plays no part: an error status without the header still
    // counts as enabled.
    if (!reply.replied)
        co_return false;
    const auto header = reply.header("x-error-message");
    co_return discussionsEnabledByHeader(header ? QString::fromUtf8(*header) : QString(),
                                         header.has_value());
}

QCoro::Task<> pollStatus(QString spaceId, bool isHubId,
                         std::function<void(const QJsonObject&)> report,
                         std::optional<std::chrono::milliseconds> limit, std::stop_token stop) {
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
            } catch (const Failure&) {
                readable = false;
            }
        }
        if (!readable)
            fail(report, statusRecord("error", "error", "Could not get space status", "NOT_FOUND"),
                 Cause::Unreachable);

        // A missing or mistyped level yields an empty object or an undefined value, so the string
        // check below covers them all.
        const QJsonValue stageValue = body.value("runtime").toObject().value("stage");
        if (!stageValue.isString())
            fail(report,
                 statusRecord("error", "error", "The hub's status of this space could not be read.",
                              "NOT_FOUND"),
                 Cause::Unreachable);
        const QString stage = stageValue.toString();
        // The discussions request needs the id from the reply, as spaceId is a subdomain when
        // isHubId is false.
        const QString id = body.value("id").toString();

        if (stage == "PAUSED") {
            QJsonObject record =
                statusRecord("paused", "error",
                             "This space has been paused by the author. If you would like to "
                             "try this demo, consider duplicating the space.",
                             stage);
            record.insert("discussions_enabled", co_await checkDiscussions(id));
            fail(report, record, Cause::Paused);
        }
        if (stage == "RUNNING" || stage == "RUNNING_BUILDING") {
            report(statusRecord("running", "complete", "", stage));
            co_return;
        }
        if (stage == "STOPPED" || stage == "SLEEPING") {
            report(statusRecord("sleeping", "pending", "Space is asleep. Waking it up...", stage));
        } else if (stage == "BUILDING") {
            report(statusRecord("building", "pending", "Space is building...", stage));
        } else {
            // A stage not named above ends the watch too, including one this code does not know.
            QJsonObject record =
                statusRecord("space_error", "error", "This space is experiencing an issue.", stage);
            record.insert("discussions_enabled", co_await checkDiscussions(id));
            fail(report, record, Cause::Broken);
        }
        // The coming pause is counted in advance: with a limit of 5000 ms, 4200 ms elapsed gives
        // 5200 and ends the watch now, while 4000 gives 5000 and allows one more poll. Time spent
        // in requests counts as well.
        if (limit && std::chrono::milliseconds(waiting.elapsed() + 1000) > *limit)
            fail(report,
                 statusRecord(
                     "error", "error",
                     QString("The space did not wake up within %1 s.").arg(limit->count() / 1000.0),
                     stage),
                 Cause::WakeTimeout);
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
        // A stop made during a request is noticed only here, after that poll's record went out; if
        // that poll finds the Space running, the watch completes normally.
        if (stop.stop_requested())
            fail(report,
                 statusRecord("error", "error", "Stopped waiting for the space to wake up.", stage),
                 Cause::Cancelled);
    }
}

} // namespace gradio
