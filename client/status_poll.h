#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

namespace gradio {

// Whether an "x-error-message" header leaves discussions enabled (absent header: enabled).
bool discussionsEnabledByHeader(const QString& header, bool present);

// HEAD on the Space's discussions; a failed request means disabled.
QCoro::Task<bool> checkDiscussions(QString spaceId);

// Watches the hub's status of a Space, reporting each record, polling every second while it
// sleeps or builds, for at most `limit` when one is given and until `stop` is requested.
// Completes once the Space runs; otherwise throws a Failure, after reporting the last record
// (load_status "error"): Paused, Broken, WakeTimeout, Cancelled (stopped) or Unreachable.
QCoro::Task<> pollStatus(QString spaceId, bool isHubId,
                         std::function<void(const QJsonObject&)> report,
                         std::optional<std::chrono::milliseconds> limit = {},
                         std::stop_token stop = {});

} // namespace gradio
