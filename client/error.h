#pragma once

#include <QJsonObject>
#include <QString>
#include <exception>

namespace gradio {

// A failed call of the client (connecting, submitting): message() is the fixed text.
class Error : public std::exception {
public:
    explicit Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const char* what() const noexcept override { return m_utf8.constData(); }
    const QString& message() const { return m_message; }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A job that ended in an error status: event() is that status event ("stage" "error", "message").
class JobFailure : public Error {
public:
    explicit JobFailure(QJsonObject event)
        : Error(event.value("message").toString()), m_event(std::move(event)) {}
    const QJsonObject& event() const { return m_event; }

private:
    QJsonObject m_event;
};

} // namespace gradio
