/*
 * Turns the record screen's state into the sentences of its status line. The functions keep no
 * state, so the same arguments give the same words. Two of them build on others: the recording
 * text uses the clock format, and the progress text hands a queued translation to the queue text,
 * which in turn asks for the ordinal. Failures are chosen by their cause, and causes without a
 * sentence of their own share one general sentence.
 */
#include "ui/translate/status_text.h"

#include "client/client.h"

#include <cmath>

namespace statustext {

QString clock(int seconds) {
    // The seconds are padded to two digits with zeros and the minutes are not: 7 gives "0:07" and
    // 60 gives "1:00".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString recording(int seconds) {
    // The warning replaces the running time instead of joining it: 54 still shows "0:54", while 55
    // shows "Recording stops at 1:00". The end time comes from recordingLimit, the same constant
    // at which RecordScreenState::tick() stops, so the two cannot disagree.
    if (seconds >= recordingWarning)
        return QStringLiteral("Recording stops at ") + clock(recordingLimit);
    return clock(seconds);
}

QString ordinal(int number) {
    const int lastTwo = number % 100;
    const char* suffix = "th";
    // 11, 12 and 13 keep "th" although they end in 1, 2 and 3, and so do 111 to 113, which is why
    // the last two digits are tested first. 112 leaves 12 and stays "112th"; 21 passes and becomes
    // "21st".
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
    // Positions count from 1, so zero or less means that no place is known. The size and the wait
    // are then left out too.
    if (position <= 0)
        return QStringLiteral("In line…");
    QString text = QStringLiteral("In line: ") + ordinal(position);
    // A size below the position would read as nonsense, such as "3rd of 0", so it is dropped.
    if (size >= position)
        text += QStringLiteral(" of %1").arg(size);
    // A negative wait means none was given. A NaN fails this comparison as well, so it never
    // reaches the rounding.
    if (eta >= 0) {
        // At least one second is shown, so a wait of 0.2 does not read as "about 0 s".
        const int seconds = std::max(1, static_cast<int>(std::lround(eta)));
        // Minutes are rounded to the nearest by adding 30 before the whole-number division: 89 s
        // gives 119 / 60 = 1 min, 90 s gives 120 / 60 = 2 min. The unit is chosen after rounding,
        // so 59.6 becomes 60 and reads "about 1 min".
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
        // The stage name is made readable by lowering its case and turning underscores into
        // spaces; when it is empty the brackets are left out.
        const QString words = hubStage.toLower().replace(QLatin1Char('_'), QLatin1Char(' '));
        return words.isEmpty() ? QStringLiteral("The Space is starting…")
                               : QStringLiteral("The Space is starting… (%1)").arg(words);
    }
    case Stage::Queued:
        return queue(position, size, eta);
    case Stage::Translating:
        return QStringLiteral("Translating…");
    // Any stage not named above reads as connecting.
    default:
        return QStringLiteral("Connecting…");
    }
}

QString failure(const Failure& failure, const QString& from, const QString& to,
                bool onThisComputer) {
    // There is no default case, so a compiler that checks enum switches can point out a new cause
    // that lacks a sentence here.
    switch (failure.cause()) {
    // RecordScreenState::translate() handles a cancel before it asks for a sentence; this case
    // gives other callers the same word.
    case Cause::Cancelled:
        return cancelled();
    case Cause::Busy:
        return QStringLiteral("A translation is already under way.");
    case Cause::NothingChosen:
        return QStringLiteral("No Space is chosen: type its address under \"Other Space…\" in "
                              "the settings.");
    case Cause::Undescribed:
        return QStringLiteral("This Space did not describe its API, so it cannot be asked to "
                              "translate.");
    case Cause::NoSpeechTranslation:
        return QStringLiteral("This Space offers no speech-to-speech translation.");
    case Cause::Unreachable:
        return onThisComputer
                   ? QStringLiteral("The translator on this computer could not be reached; press "
                                    "the button to try again.")
                   : QStringLiteral("The Space could not be reached; check the network connection "
                                    "or choose another service in Settings.");
    case Cause::Paused:
        return QStringLiteral(
            "The Space has been paused by its owner; choose another service in Settings.");
    case Cause::Broken:
        return QStringLiteral("The Space is broken and cannot translate; choose another service "
                              "in Settings.");
    case Cause::QueueFull:
        return QStringLiteral("The Space is too busy right now; try again in a moment.");
    case Cause::Unsupported:
        // Both names go in with one arg() call, so a percent sign within the first name is not
        // taken for a placeholder of the second.
        return QStringLiteral("This service does not translate %1 into %2; choose other "
                              "languages or another service in Settings.")
            .arg(from, to);
    case Cause::WakeTimeout:
        return QStringLiteral("The Space did not wake up within %1 minutes; try again later or "
                              "choose another service in Settings.")
            .arg(gradio::defaultWakeLimit.count());
    case Cause::Server:
        // The detail is appended, not put in through arg(), so it appears exactly as received.
        return (onThisComputer ? QStringLiteral("The translator on this computer reported an "
                                                "error: ")
                               : QStringLiteral("The Space reported an error: ")) +
               failure.detail();
    case Cause::ConnectionLost:
        return onThisComputer ? QStringLiteral("The connection to the translator on this computer "
                                               "was lost; press the button to try again.")
                              : QStringLiteral("The connection to the Space was lost; press the "
                                               "button to try again.");
    case Cause::Unusable:
        return onThisComputer
                   ? QStringLiteral("The translator on this computer gave an answer Zarnu cannot "
                                    "use; press the button to try again.")
                   : QStringLiteral("The Space gave an answer Zarnu cannot use; press the button "
                                    "to try again or choose another service in Settings.");
    case Cause::EngineStopped:
        return QStringLiteral("The translator on this computer stopped; it has been restarted. "
                              "Press the button to try again.");
    case Cause::EngineFailed:
        return QStringLiteral("The translator on this computer could not start; press the button "
                              "to try again or choose another service in Settings.");
    // These causes leave the switch for the general sentence, which keeps their detail off the
    // screen; RecordScreenState::translate() logs it.
    case Cause::Internal:
    case Cause::NoDevice:
    case Cause::DeviceRefused:
    case Cause::DeviceFailed:
    case Cause::NotStored:
    case Cause::Refused:
        break;
    }
    return unexpectedFailure();
}

QString cancelled() {
    return QStringLiteral("Cancelled.");
}

QString unexpectedFailure() {
    return QStringLiteral("The translation failed unexpectedly; press the button to try again.");
}

QString microphone(const Failure& failure) {
    if (failure.cause() == Cause::NoDevice)
        return QStringLiteral("No microphone was found; plug one in and press the button again.");
    if (failure.cause() == Cause::DeviceRefused)
        return QStringLiteral("The microphone was refused to Zarnu; allow it in the system's "
                              "privacy settings and press the button again.");
    // Every cause other than the two above ends here, with its detail quoted as the only clue to
    // what went wrong.
    return QStringLiteral("The microphone could not record (%1); check it in the system's sound "
                          "settings.")
        .arg(failure.detail());
}

QString microphoneFellBack() {
    return QStringLiteral(
        "The chosen microphone is not connected; recording from the system default.");
}

QString recordingUnreadable() {
    return QStringLiteral("The recording could not be read back; please record again.");
}

} // namespace statustext
