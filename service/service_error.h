#pragma once

#include <QString>
#include <stdexcept>

// Why a translation could not be done, for the words the record screen chooses.
enum class FailureCause {
    // The reason is already a sentence for the user.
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
    // The Space ran the job and reported an error of its own.
    Server
};

// A translation that could not be done, with the reason in words a user can read.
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
