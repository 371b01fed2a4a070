#include "ui/translate/status_text.h"

#include "audio/audio_error.h"

#include <cmath>

namespace statustext {

QString clock(int seconds) {
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString recording(int seconds) {
    if (seconds >= recordingWarning)
        return QStringLiteral("Recording stops at ") + clock(recordingLimit);
    return clock(seconds);
}

QString ordinal(int number) {
    const int lastTwo = number % 100;
    const char* suffix = "th";
    if (lastTwo < 11 || lastTwo > 13) {
        switch (number % 10) {
        case 1:
            suffix = "st";
            break;
        case 2:
            suffix = "nd";
            break;
        case 3:
            suffix = "rd";
            break;
        default:
            break;
        }
    }
    return QString::number(number) + QLatin1String(suffix);
}

QString queue(int position, int size, double eta) {
    if (position <= 0)
        return QStringLiteral("In line…");
    QString text = QStringLiteral("In line: ") + ordinal(position);
    if (size >= position)
        text += QStringLiteral(" of %1").arg(size);
    if (eta >= 0) {
        const int seconds = std::max(1, static_cast<int>(std::lround(eta)));
        text += seconds < 60 ? QStringLiteral(", about %1 s").arg(seconds)
                             : QStringLiteral(", about %1 min").arg((seconds + 30) / 60);
    }
    return text;
}

QString progress(TranslationService::Stage stage, const QString& hubStage, int position, int size,
                 double eta) {
    using Stage = TranslationService::Stage;
    switch (stage) {
    case Stage::Waking:
        return QStringLiteral("Waking the Space up (it was asleep)…");
    case Stage::Building: {
        const QString words = hubStage.toLower().replace(QLatin1Char('_'), QLatin1Char(' '));
        return words.isEmpty() ? QStringLiteral("The Space is starting…")
                               : QStringLiteral("The Space is starting… (%1)").arg(words);
    }
    case Stage::Queued:
        return queue(position, size, eta);
    case Stage::Translating:
        return QStringLiteral("Translating…");
    default:
        return QStringLiteral("Connecting…");
    }
}

QString failure(FailureCause cause, const QString& reason, const QString& from, const QString& to,
                bool onThisComputer) {
    switch (cause) {
    case FailureCause::Unreachable:
        return onThisComputer
                   ? QStringLiteral("The translator on this computer could not be reached; press "
                                    "the button to try again.")
                   : QStringLiteral("The Space could not be reached; check the network connection "
                                    "or choose another service in Settings.");
    case FailureCause::Paused:
        return QStringLiteral(
            "The Space has been paused by its owner; choose another service in Settings.");
    case FailureCause::Broken:
        return QStringLiteral("The Space is broken and cannot translate; choose another service "
                              "in Settings.");
    case FailureCause::QueueFull:
        return QStringLiteral("The Space is too busy right now; try again in a moment.");
    case FailureCause::Unsupported:
        return QStringLiteral("This service does not translate %1 into %2; choose other "
                              "languages or another service in Settings.")
            .arg(from, to);
    case FailureCause::WakeTimeout:
        return QStringLiteral("The Space did not wake up within 5 minutes; try again later or "
                              "choose another service in Settings.");
    case FailureCause::Server:
        return (onThisComputer ? QStringLiteral("The translator on this computer reported an "
                                                "error: ")
                               : QStringLiteral("The Space reported an error: ")) +
               reason;
    case FailureCause::ConnectionLost:
        return onThisComputer ? QStringLiteral("The connection to the translator on this computer "
                                               "was lost; press the button to try again.")
                              : QStringLiteral("The connection to the Space was lost; press the "
                                               "button to try again.");
    case FailureCause::Unusable:
        return onThisComputer
                   ? QStringLiteral("The translator on this computer gave an answer Zarnu cannot "
                                    "use; press the button to try again.")
                   : QStringLiteral("The Space gave an answer Zarnu cannot use; press the button "
                                    "to try again or choose another service in Settings.");
    case FailureCause::EngineStopped:
        return QStringLiteral("The translator on this computer stopped; it has been restarted. "
                              "Press the button to try again.");
    case FailureCause::EngineFailed:
        return QStringLiteral("The translator on this computer could not start; press the button "
                              "to try again or choose another service in Settings.");
    case FailureCause::Other:
        break;
    }
    return reason;
}

QString cancelled() {
    return QStringLiteral("Cancelled.");
}

QString unexpectedFailure() {
    return QStringLiteral("The translation failed unexpectedly; press the button to try again.");
}

QString microphone(const AudioError& error) {
    if (error.name() == QLatin1String("NotFoundError"))
        return QStringLiteral("No microphone was found; plug one in and press the button again.");
    if (error.name() == QLatin1String("NotAllowedError"))
        return QStringLiteral("The microphone was refused to Zarnu; allow it in the system's "
                              "privacy settings and press the button again.");
    return QStringLiteral("The microphone could not record (%1); check it in the system's sound "
                          "settings.")
        .arg(error.message());
}

} // namespace statustext
