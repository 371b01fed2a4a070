#pragma once

#include <QString>
#include <stdexcept>

// A translation that could not be done, with the reason in words a user can read.
class ServiceError : public std::runtime_error {
public:
    explicit ServiceError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// A translation ended by TranslationService::cancel().
class TranslationCancelled : public ServiceError {
public:
    TranslationCancelled() : ServiceError(QStringLiteral("The translation was cancelled.")) {}
};
