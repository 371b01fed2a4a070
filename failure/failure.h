#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <exception>

// Why an operation failed, from one closed list for the whole program. The place where a failure
// happens names its cause; the screens choose the words the user reads from it.
enum class Cause {
    // Stopped on request: the user cancelled, or the program is closing.
    Cancelled,
    // Another operation of the kind is under way; this one was not started.
    Busy,
    // No Space is chosen: its address was left empty.
    NothingChosen,
    // The Space did not describe its API, so how to call it is not known.
    Undescribed,
    // The Space describes no speech-to-speech translation.
    NoSpeechTranslation,
    // The service does not offer the chosen languages.
    Unsupported,
    // The service could not be reached or loaded.
    Unreachable,
    // Its owner paused the Space.
    Paused,
    // The hub reports the Space broken (a runtime or build error).
    Broken,
    // A sleeping Space did not wake up within the limit.
    WakeTimeout,
    // The Space's queue turned the job away.
    QueueFull,
    // The service ran the job and failed, saying why in its own words: the detail holds them.
    Server,
    // The connection or the job's stream broke while the job ran.
    ConnectionLost,
    // What arrived cannot be used: a reply, a recording, a request or a file that is malformed,
    // too large or failed without a word.
    Unusable,
    // The translator on this computer ended while it worked; it has been started again.
    EngineStopped,
    // The translator on this computer could not be started.
    EngineFailed,
    // A part of the translator itself failed (a process it runs, a voice it loads).
    Internal,
    // No such sound device was found.
    NoDevice,
    // The system refused the program the sound device.
    DeviceRefused,
    // The sound device could not be opened, or failed while in use.
    DeviceFailed,
    // A write did not reach storage.
    NotStored,
    // An operation outside the set offered was asked for.
    Refused,
};

// For tables of cases and queued signals.
Q_DECLARE_METATYPE(Cause)

// A failure: its cause and the technical detail, which goes to the log (and, for Server, is the
// service's own sentence). Every layer throws this one type.
class Failure : public std::exception {
public:
    Failure(Cause cause, QString detail)
        : m_cause(cause), m_detail(std::move(detail)), m_utf8(m_detail.toUtf8()) {}

    Cause cause() const { return m_cause; }
    const QString& detail() const { return m_detail; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    Cause m_cause;
    QString m_detail;
    QByteArray m_utf8;
};
