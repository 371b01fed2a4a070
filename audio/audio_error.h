#pragma once

#include <QJsonObject>
#include <QString>
#include <stdexcept>

// A failure of an audio operation: a short kind ("NotFoundError", "NotReadableError", …) and a
// readable message. Callers log it with their own text; toJson() is its JSON form.
class AudioError : public std::runtime_error {
public:
    AudioError(const QString& name, const QString& message)
        : std::runtime_error((name + QStringLiteral(": ") + message).toStdString()), m_name(name),
          m_message(message) {}

    const QString& name() const { return m_name; }
    const QString& message() const { return m_message; }
    QJsonObject toJsonObject() const {
        return {{QStringLiteral("name"), m_name}, {QStringLiteral("message"), m_message}};
    }
    QString toJson() const;

private:
    QString m_name;
    QString m_message;
};
