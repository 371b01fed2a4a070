#pragma once

#include <QString>
#include <stdexcept>

// Why a translation could not be done, for the words the record screen chooses. The message
// that goes with it is for the log, except where a cause says otherwise.
enum class FailureCause {
    // The message is already a sentence for the user.
    Other,
    // The Space could not be reached or loaded.
    Unreachable,
    // Its owner paused the Space.
    Paused,
    // The hub reports the Space broken (a runtime or build error).
    Broken,
    // The Space's queue turned the job away.
    QueueFull,
    // The service does not offer the chosen languages.
    Unsupported,
    // A sleeping Space did not wake up in time.
    WakeTimeout,
    // The Space ran the job and reported an error in its own words: the message holds them.
    Server,
    // The connection or the job's stream broke while the job ran.
    ConnectionLost,
    // The Space answered with what cannot be used, or failed without a word.
    Unusable,
    // The translator on this computer ended while it worked; it has been started again.
    EngineStopped,
    // The translator on this computer could not be started.
    EngineFailed
};

// A translation that could not be done: the cause, and the detail for the log (for Other the
// sentence the user reads, for Server the Space's own words).
class ServiceError : public std::runtime_error {
public:
    explicit ServiceError(const QString& message, FailureCause cause = FailureCause::Other)
        : std::runtime_error(message.toStdString()), m_cause(cause) {}
    QString message() const { return QString::fromStdString(what()); }
    FailureCause cause() const { return m_cause; }

private:
    FailureCause m_cause;
};

// A translation ended by TranslationService::cancel().
class TranslationCancelled : public ServiceError {
public:
    TranslationCancelled() : ServiceError(QStringLiteral("The translation was cancelled.")) {}
};
