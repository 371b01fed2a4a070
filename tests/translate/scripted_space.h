#pragma once

#include "translation_request.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <variant>

// Stands in for the Space behind the record screen: it keeps the inputs of every request and
// answers each one only when the test calls answer() or fail().
class ScriptedSpace : public QObject {
    Q_OBJECT
public:
    QList<QVariantList> requests;

    TranslationRequest request() {
        return [this](QVariantList inputs) { return run(std::move(inputs)); };
    }
    int waiting() const { return m_waiting; }
    // Ends the oldest waiting request with this job result.
    void answer(const QJsonObject& result) { settle(result); }
    // Ends the oldest waiting request with a failure reading `message`.
    void fail(const QString& message) { settle(message); }

signals:
    void settled();

private:
    using Outcome = std::variant<QJsonObject, QString>;

    QCoro::Task<QJsonObject> run(QVariantList inputs);
    void settle(Outcome outcome) {
        m_outcomes.append(std::move(outcome));
        emit settled();
    }

    QList<Outcome> m_outcomes;
    int m_waiting = 0;
};
