#include "service/job_failure.h"

#include <algorithm>
#include <initializer_list>

namespace {

bool opensWith(const QString& text, std::initializer_list<QLatin1String> openings) {
    return std::any_of(openings.begin(), openings.end(),
                       [&](QLatin1String opening) { return text.startsWith(opening); });
}

// How the client words a connection or a stream that broke or went quiet during a job.
bool isLostConnection(const QString& message) {
    return opensWith(message, {QLatin1String("Connection errored out"),
                               QLatin1String("The queue could not be joined"),
                               QLatin1String("The queue sent nothing"),
                               QLatin1String("The queue closed the connection"),
                               QLatin1String("The job ended without a result"),
                               QLatin1String("The server lost the job")});
}

// How the client words an answer it could not use; a job run over plain HTTP ends with these
// as well as with the Space's own error.
bool isClientText(const QString& message) {
    return opensWith(message, {QLatin1String("The reply "), QLatin1String("The upload"),
                               QLatin1String("The server "), QLatin1String("The queue "),
                               QLatin1String("The job ")});
}

} // namespace

ServiceError jobFailure(const QJsonObject& event) {
    const QString message = event.value("message").toString().trimmed();
    // The protocol's own fixed words for a full queue.
    if (message.startsWith(QLatin1String("This application is too busy")))
        return ServiceError(message, FailureCause::QueueFull);
    const QString silent = QStringLiteral("The Space reported an error without saying what.");
    if (event.contains("success"))
        return message.isEmpty() ? ServiceError(silent, FailureCause::Unusable)
                                 : ServiceError(message, FailureCause::Server);
    if (event.value("broken").toBool() || isLostConnection(message))
        return ServiceError(message, FailureCause::ConnectionLost);
    if (!event.value("queue").toBool() && !message.isEmpty() && !isClientText(message))
        return ServiceError(message, FailureCause::Server);
    return ServiceError(message.isEmpty() ? silent : message, FailureCause::Unusable);
}
